-- Reparent Bone: a click on a bone chooses it, a second click on another bone
-- makes that one its parent, a click away from the bones frees it of its
-- parent. The bone keeps its place in the rest pose; a parent that is the
-- bone itself or one of its children is refused.

ScriptName = "PF_ReparentBone"

PF_ReparentBone = {}

ZV_Tools.Describe(PF_ReparentBone, "ReparentBone", "Reparent Bone",
	"Click a bone, then its new parent (or empty space for none)")
ZV_Tools.DescribeForBeginners(PF_ReparentBone, "ReparentBone",
	"Click the bone to move in the hierarchy, then click the bone that should carry it. Click empty space instead to leave it without a parent.")

local Vec = ZV_Tools.Vec

-- How near a click must come to a bone, in document pixels.
local kPickPixels = 12

function PF_ReparentBone:IsEnabled(si)
	return ZV_Tools.SkeletonOf(si) ~= nil
end

-- The rest pose's base and direction angle of a bone, in skeleton coordinates.
local function RestPlace(bone)
	local base, ahead = Vec(0, 0), Vec(1, 0)
	bone.fRestMatrix:Transform(base)
	bone.fRestMatrix:Transform(ahead)
	return base, math.atan2(ahead.y - base.y, ahead.x - base.x)
end

-- Gives bone `id` the parent `parent` (-1 for none), keeping its rest place.
local function Reparent(skeleton, id, parent)
	skeleton:UpdateBoneMatrix(-1)
	local bone = skeleton:Bone(id)
	local base, angle = RestPlace(bone)
	local pos = Vec(base.x, base.y)
	if parent >= 0 then
		local inverse = ZV_Tools.Matrix()
		inverse:Set(skeleton:Bone(parent).fRestMatrix)
		inverse:Invert()
		inverse:Transform(pos)
		local _, parentAngle = RestPlace(skeleton:Bone(parent))
		angle = angle - parentAngle
	end
	bone.fParent = parent
	bone.fAnimParent:SetValue(0, parent)
	bone.fAnimPos:SetValue(0, pos)
	bone.fAnimAngle:SetValue(0, angle)
	bone.fPos = pos
	bone.fAngle = angle
	skeleton:UpdateBoneMatrix(-1)
end

function PF_ReparentBone:OnMouseDown(si, ev)
	local skeleton, id = ZV_Tools.BoneUnder(si, ev.startVec, kPickPixels)
	if skeleton == nil then
		return
	end
	local child = self.child
	if child == nil or child >= skeleton:CountBones() then
		self.child = id >= 0 and id or nil
		skeleton:SelectNone()
		if id >= 0 then
			skeleton:Bone(id).fSelected = true
		end
		si:UpdateUI()
		return
	end
	self.child = nil
	local refused = id == child or (id >= 0 and skeleton:IsBoneChild(child, id))
	if refused or skeleton:Bone(child).fParent == id or si:CheckIfLocked(si.layer, true) then
		return
	end
	si.document:PrepUndo(nil)
	Reparent(skeleton, child, id)
	si.document:SetDirty()
	si:UpdateUI()
	if si.view ~= nil then
		si.view:DrawMe()
	end
end

function PF_ReparentBone:OnMouseMoved(si, ev)
end

function PF_ReparentBone:OnMouseUp(si, ev)
end
