-- Add Bone: a drag adds a bone from the press to the release. On a bone layer
-- the bone joins its skeleton; on a layer inside a bone layer it joins that
-- layer's skeleton; any other layer is first put into a new bone layer, and
-- stays the current layer so that it can be bound at once.

ScriptName = "PF_AddBone"

PF_AddBone = {}

ZV_Tools.Describe(PF_AddBone, "AddBone", "Add Bone",
	"Drag to add a bone from the press to the release")

local Vec = ZV_Tools.Vec

-- The length of a bone made by a click, in document pixels.
local kClickLength = 60

function PF_AddBone:IsEnabled(si)
	return si.layer ~= nil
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
	si.document:PrepUndo(nil)
	local skeleton, parentSpace = TargetSkeleton(si, layer)
	if skeleton == nil then
		return
	end
	self.layer = layer
	self.parentSpace = parentSpace
	local base = self:Place(si, ev.startVec)
	skeleton:SelectNone()
	local bone = skeleton:AddBone(0)
	bone.fParent = -1
	bone.fAnimPos:SetValue(0, base)
	bone.fPos = base
	bone.fSelected = true
	self.skeleton = skeleton
	self.bone = skeleton:BoneID(bone)
	self.base = base
	self:Aim(si, ev.vec, false)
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
	bone.fLength = length
	bone.fAnimAngle:SetValue(0, angle)
	bone.fAngle = angle
	self.skeleton:UpdateBoneMatrix(-1)
end

function PF_AddBone:OnMouseMoved(si, ev)
	if self.skeleton == nil then
		return
	end
	self:Aim(si, ev.vec, false)
	if si.view ~= nil then
		si.view:DrawMe()
	end
end

function PF_AddBone:OnMouseUp(si, ev)
	if self.skeleton == nil then
		return
	end
	self:Aim(si, ev.vec, true)
	self.skeleton = nil
	si:UpdateUI()
end
