-- Add Bone: a drag adds a bone from the press to the release, the child of
-- the selected bone; a drag that starts on a bone's tip adds that bone's child
-- there instead, so bones drawn tip to tip make a chain. A click on a bone
-- selects it, the parent of the bones drawn next; a new bone leaves the
-- selection as it was, so bones drawn apart with none selected stay apart.
-- On a bone layer the bone joins its skeleton; on a layer inside a bone layer
-- it joins that layer's skeleton; any other layer is first put into a new bone
-- layer, and stays the current layer so that it can be bound at once.

ScriptName = "PF_AddBone"

PF_AddBone = {}

ZV_Tools.Describe(PF_AddBone, "AddBone", "Add Bone",
	"Drag to add a bone from the press to the release")

local Vec = ZV_Tools.Vec

-- The length of a bone made by a click, in document pixels.
local kClickLength = 60
-- How near a click must come to a bone to choose it as the parent.
local kPickPixels = 12

function PF_AddBone:IsEnabled(si)
	return si.layer ~= nil
end

-- The bone whose tip lies within `pixels` of `at` (skeleton coordinates),
-- the nearest one, and that tip; -1 when there is none.
local function TipNear(si, skeleton, at, pixels)
	skeleton:UpdateBoneMatrix(-1)
	local found, reach, foundTip = -1, si:PixelToDoc(pixels), nil
	for id = 0, skeleton:CountBones() - 1 do
		local bone = skeleton:Bone(id)
		if bone ~= nil then
			local _, tip = ZV_Tools.BoneEnds(bone)
			local distance = math.sqrt((at.x - tip.x) ^ 2 + (at.y - tip.y) ^ 2)
			if distance <= reach then
				found, reach, foundTip = id, distance, tip
			end
		end
	end
	return found, foundTip
end

-- The one selected bone of the skeleton; -1 when none or several are.
local function SelectedBone(skeleton)
	local found = -1
	for id = 0, skeleton:CountBones() - 1 do
		local bone = skeleton:Bone(id)
		if bone ~= nil and bone.fSelected then
			if found >= 0 then
				return -1
			end
			found = id
		end
	end
	return found
end

-- The skeleton that takes the new bone: the current bone layer's own, the
-- one of the bone layer around the current layer, or that of a new bone layer
-- made around it. Also whether the press must go into the parent's space.
local function TargetSkeleton(si, layer)
	local own = si:LayerAsBone(layer)
	if own ~= nil then
		return own:Skeleton(), false
	end
	if si:ParentSkeleton() ~= nil then
		return si:ParentSkeleton(), true
	end
	local boneLayer = si:LayerAsBone(si:CreateNewLayer(ZAVO.LT_BONE, false))
	if boneLayer == nil then
		return nil, false
	end
	si:PlaceLayerInGroup(layer, boneLayer, true, false)
	si:SetSelLayer(layer, false, true)
	si.layer = layer
	return boneLayer:Skeleton(), true
end

function PF_AddBone:OnMouseDown(si, ev)
	self.skeleton = nil
	local layer = si.layer
	if layer == nil then
		return
	end
	self.pending = nil
	-- A press on a bone may be a click that chooses the parent of the bones
	-- drawn next: wait for the pointer to move before anything changes.
	local existing, inParent = ZV_Tools.SkeletonOf(si)
	if existing ~= nil then
		self.layer, self.parentSpace = layer, inParent
		local at = self:Place(si, ev.startVec)
		local tipOf, tip = TipNear(si, existing, at, kPickPixels)
		if tipOf >= 0 then
			self.pending = {skeleton = existing, near = tipOf, at = tip, child = true}
			return
		end
		local near = ZV_Tools.BoneNear(si, existing, at, kPickPixels)
		if near >= 0 then
			self.pending = {skeleton = existing, near = near, at = at}
			return
		end
	end
	si.document:PrepUndo(nil)
	local skeleton, parentSpace = TargetSkeleton(si, layer)
	if skeleton == nil then
		return
	end
	self.layer = layer
	self.parentSpace = parentSpace
	self:Start(si, skeleton, self:Place(si, ev.startVec))
	self:Aim(si, ev.vec, false)
end

-- Adds the bone at `base`: the child of the bone whose tip the drag started
-- on, else of the selected bone when there is one.
function PF_AddBone:Start(si, skeleton, base)
	local pending = self.pending
	if pending ~= nil then
		si.document:PrepUndo(nil)
	end
	self.pending = nil
	local parent = SelectedBone(skeleton)
	if pending ~= nil and pending.child then
		parent = pending.near
	end
	local bone = skeleton:AddBone(0)
	bone.fParent = parent
	bone.fAnimParent:SetValue(0, parent)
	self.skeleton = skeleton
	self.bone = skeleton:BoneID(bone)
	self.base = base
	si.document:SetDirty()
end

-- A point of the current layer in the skeleton's coordinates.
function PF_AddBone:Place(si, where)
	if self.parentSpace then
		return ZV_Tools.InParent(si, self.layer, where)
	end
	return Vec(where.x, where.y)
end

-- Turns the bone towards `where` (current layer coordinates) and makes it
-- reach it; a bone without length gets the click length, pointing right.
function PF_AddBone:Aim(si, where, final)
	local bone = self.skeleton:Bone(self.bone)
	local tip = self:Place(si, where)
	local dx, dy = tip.x - self.base.x, tip.y - self.base.y
	local length = math.sqrt(dx * dx + dy * dy)
	local angle = math.atan2(dy, dx)
	if final and length < si:PixelToDoc(2) then
		length, angle = si:PixelToDoc(kClickLength), 0
	end
	-- A child's place and angle are its parent's rest coordinates.
	local pos = Vec(self.base.x, self.base.y)
	if bone.fParent >= 0 then
		local parent = self.skeleton:Bone(bone.fParent)
		local inverse = ZV_Tools.Matrix()
		inverse:Set(parent.fRestMatrix)
		inverse:Invert()
		inverse:Transform(pos)
		local origin, ahead = Vec(0, 0), Vec(1, 0)
		parent.fRestMatrix:Transform(origin)
		parent.fRestMatrix:Transform(ahead)
		angle = angle - math.atan2(ahead.y - origin.y, ahead.x - origin.x)
	end
	bone.fAnimPos:SetValue(0, pos)
	bone.fPos = pos
	bone.fLength = length
	bone.fAnimAngle:SetValue(0, angle)
	bone.fAngle = angle
	self.skeleton:UpdateBoneMatrix(-1)
end

function PF_AddBone:OnMouseMoved(si, ev)
	local pending = self.pending
	if pending ~= nil then
		local at = self:Place(si, ev.vec)
		if math.sqrt((at.x - pending.at.x) ^ 2 + (at.y - pending.at.y) ^ 2) < si:PixelToDoc(2) then
			return
		end
		self:Start(si, pending.skeleton, pending.at)
	end
	if self.skeleton == nil then
		return
	end
	self:Aim(si, ev.vec, false)
	if si.view ~= nil then
		si.view:DrawMe()
	end
end

function PF_AddBone:OnMouseUp(si, ev)
	local pending = self.pending
	if pending ~= nil then
		-- A click on a bone: the bones drawn next hang from it.
		self.pending = nil
		pending.skeleton:SelectNone()
		pending.skeleton:Bone(pending.near).fSelected = true
		si:UpdateUI()
		return
	end
	if self.skeleton == nil then
		return
	end
	self:Aim(si, ev.vec, true)
	self.skeleton = nil
	si:UpdateUI()
end
