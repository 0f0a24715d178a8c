-- Manipulate Bones: a drag on a bone turns it about its base at the current
-- frame, which keys its angle there; the layers bound to it follow. With
-- inverse kinematics on, the bone's tip follows the pointer and the bones
-- above it in its chain bend along, each keyed.

ScriptName = "PF_ManipulateBones"

PF_ManipulateBones = {}

ZV_Tools.Describe(PF_ManipulateBones, "ManipulateBones", "Manipulate Bones",
	"Drag a bone to turn it at the current frame")

ZV_Tools.Options(PF_ManipulateBones, "PF_ManipulateBones", {
	{key = "ik", kind = "bool", default = false, label = "/Scripts/Tool/ManipulateBones/IK=Inverse kinematics"},
})

local Vec = ZV_Tools.Vec

-- How near a press must come to a bone, in document pixels.
local kPickPixels = 12

local SkeletonOf = ZV_Tools.SkeletonOf

function PF_ManipulateBones:IsEnabled(si)
	return si.layer ~= nil and SkeletonOf(si) ~= nil
end

-- A point of the current layer in the skeleton's coordinates.
function PF_ManipulateBones:Place(si, where)
	return ZV_Tools.InSkeleton(si, self.parentSpace, where)
end

function PF_ManipulateBones:OnMouseDown(si, ev)
	self.skeleton = nil
	local skeleton, parentSpace = SkeletonOf(si)
	if skeleton == nil then
		return
	end
	self.parentSpace = parentSpace
	local where = self:Place(si, ev.startVec)
	local id = ZV_Tools.BoneNear(si, skeleton, where, kPickPixels)
	if id < 0 then
		return
	end
	local bone = skeleton:Bone(id)
	local base, tip = ZV_Tools.BoneEnds(bone)
	si.document:PrepUndo(nil)
	skeleton:SelectNone()
	bone.fSelected = true
	self.skeleton, self.bone = skeleton, id
	self.base, self.tip, self.start = base, tip, where
	self.sweep = ZV_Tools.Sweep(base, where)
	self.startAngle = bone.fAnimAngle:GetValue(si.frame)
end

-- The bone turned by the angle the pointer swept about its base, past half
-- a turn too, or with inverse kinematics its tip moved as far as the pointer.
function PF_ManipulateBones:Turn(si, ev)
	local where = self:Place(si, ev.vec)
	if self.options.ik then
		local target = Vec(self.tip.x + where.x - self.start.x, self.tip.y + where.y - self.start.y)
		ZV_Tools.PoseByIK(self.skeleton, self.bone, target, si.frame)
		self.skeleton:UpdateBoneMatrix(-1)
		return
	end
	local bone = self.skeleton:Bone(self.bone)
	local angle = self.startAngle + self.sweep:Swept(where)
	bone.fAnimAngle:SetValue(si.frame, angle)
	bone.fAngle = angle
	self.skeleton:UpdateBoneMatrix(-1)
end

function PF_ManipulateBones:OnMouseMoved(si, ev)
	if self.skeleton == nil then
		return
	end
	self:Turn(si, ev)
	if si.view ~= nil then
		si.view:DrawMe()
	end
end

function PF_ManipulateBones:OnMouseUp(si, ev)
	if self.skeleton == nil then
		return
	end
	self:Turn(si, ev)
	self.skeleton = nil
	si.document:SetDirty()
	si:UpdateUI()
end
