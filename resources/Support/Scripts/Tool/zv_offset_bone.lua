-- Offset Bone: at frame 0 a drag moves a bone's rest place while everything
-- it controls stays where it is: its child bones keep their places in the
-- layer, and the points and layers bound to it keep theirs, for the rest pose
-- they are measured against moves with the bone. The influence regions show
-- meanwhile, so that the bone can be slid to where it should take hold of the
-- drawing. The rest place is the frame-0 key of the bone's position.

ScriptName = "PF_OffsetBone"

PF_OffsetBone = {}

ZV_Tools.Describe(PF_OffsetBone, "OffsetBone", "Offset Bone",
	"Drag a bone at frame 0 to move it without moving what it controls")
ZV_Tools.DescribeForBeginners(PF_OffsetBone, "OffsetBone",
	"At frame 0, drag a bone to slide it to a new place. Its child bones and the drawing bound to it stay where they are; only where the bone takes hold changes.")

local Vec = ZV_Tools.Vec

-- How near a press must come to a bone, in document pixels.
local kPickPixels = 12

function PF_OffsetBone:IsEnabled(si)
	return ZV_Tools.SkeletonOf(si) ~= nil
end

-- `where` (skeleton coordinates) in the rest coordinates of bone `id`, or as
-- it is for no bone.
local function InRestOf(skeleton, id, where)
	local v = Vec(where.x, where.y)
	if id >= 0 then
		local inverse = ZV_Tools.Matrix()
		inverse:Set(skeleton:Bone(id).fRestMatrix)
		inverse:Invert()
		inverse:Transform(v)
	end
	return v
end

-- The rest bases of the direct children of bone `id`, in skeleton coordinates.
local function ChildBases(skeleton, id)
	local bases = {}
	for child = 0, skeleton:CountBones() - 1 do
		local bone = skeleton:Bone(child)
		if bone ~= nil and bone.fParent == id then
			local base = Vec(0, 0)
			bone.fRestMatrix:Transform(base)
			bases[child] = {base.x, base.y}
		end
	end
	return bases
end

-- Keys a bone's rest position: its frame-0 key, and its value now.
local function SetRestPos(bone, pos)
	bone.fAnimPos:SetValue(0, pos)
	bone.fPos = pos
end

function PF_OffsetBone:OnMouseDown(si, ev)
	self.drag = nil
	local skeleton, parentSpace = ZV_Tools.SkeletonOf(si)
	if skeleton == nil or si.frame ~= 0 or si:CheckIfLocked(si.layer, true) then
		return
	end
	local where = ZV_Tools.InSkeleton(si, parentSpace, ev.startVec)
	local id = ZV_Tools.BoneNear(si, skeleton, where, kPickPixels)
	if id < 0 then
		return
	end
	local bone = skeleton:Bone(id)
	local base = Vec(0, 0)
	bone.fRestMatrix:Transform(base)
	si.document:PrepUndo(nil)
	skeleton:SelectNone()
	bone.fSelected = true
	self.drag = {skeleton = skeleton, id = id, parentSpace = parentSpace, start = where, base = {base.x, base.y},
		children = ChildBases(skeleton, id)}
end

-- The bone's base follows the drag; each child is placed anew in the bone's
-- moved rest so that it stays where it was.
function PF_OffsetBone:OnMouseMoved(si, ev)
	local d = self.drag
	if d == nil then
		return
	end
	local where = ZV_Tools.InSkeleton(si, d.parentSpace, ev.vec)
	local skeleton = d.skeleton
	local bone = skeleton:Bone(d.id)
	local base = Vec(d.base[1] + where.x - d.start.x, d.base[2] + where.y - d.start.y)
	SetRestPos(bone, InRestOf(skeleton, bone.fParent, base))
	skeleton:UpdateBoneMatrix(-1)
	for child, place in pairs(d.children) do
		SetRestPos(skeleton:Bone(child), InRestOf(skeleton, d.id, Vec(place[1], place[2])))
	end
	skeleton:UpdateBoneMatrix(-1)
	si.document:SetDirty()
	if si.view ~= nil then
		si.view:DrawMe()
	end
end

function PF_OffsetBone:OnMouseUp(si, ev)
	if self.drag ~= nil then
		self:OnMouseMoved(si, ev)
		self.drag = nil
		si:UpdateUI()
	end
end
