-- Transform Bone: at frame 0 a drag on a bone's inner part moves it, a drag
-- on its outer third turns and stretches it; its children go along. At later
-- frames a drag turns the bone about its base, keyed there; with inverse
-- kinematics on it leads the bone's tip to the pointer through its chain
-- instead. The bar shows the selected bone's angle and length at the current
-- frame; an entry there keys it.

ScriptName = "PF_TransformBone"

PF_TransformBone = {}

ZV_Tools.Describe(PF_TransformBone, "TransformBone", "Transform Bone",
	"Drag a bone to move, turn or stretch it at frame 0, or to pose it later")
ZV_Tools.DescribeForBeginners(PF_TransformBone, "TransformBone",
	"At frame 0, drag the middle of a bone to move it or its end to turn and stretch it. At any other frame, drag a bone to turn it; with Inverse kinematics on, its end follows the pointer and the bones above it bend along.")

ZV_Tools.Options(PF_TransformBone, "PF_TransformBone", {
	{key = "ik", kind = "bool", default = false, label = "/Scripts/Tool/TransformBone/IK=Inverse kinematics"},
	{key = "angle", kind = "float", transient = true, label = "/Scripts/Tool/TransformBone/Angle=Angle"},
	{key = "length", kind = "float", transient = true, label = "/Scripts/Tool/TransformBone/Length=Length"},
})

local Vec = ZV_Tools.Vec

-- How near a press must come to a bone, in document pixels.
local kPickPixels = 12
-- A press this far along a bone or further turns and stretches it.
local kOuterPart = 2 / 3
-- No bone is made shorter than this.
local kShortest = 0.001

function PF_TransformBone:IsEnabled(si)
	return ZV_Tools.SkeletonOf(si) ~= nil
end

local function Distance(a, b)
	return math.sqrt((b.x - a.x) ^ 2 + (b.y - a.y) ^ 2)
end

-- The frame-0 places of the bone's direct children, to scale with its length.
local function ChildPlaces(skeleton, id)
	local places = {}
	for child = 0, skeleton:CountBones() - 1 do
		local bone = skeleton:Bone(child)
		if bone ~= nil and bone.fParent == id then
			local pos = bone.fAnimPos:GetValue(0)
			places[child] = {pos.x, pos.y}
		end
	end
	return places
end

function PF_TransformBone:OnMouseDown(si, ev)
	self.drag = nil
	local skeleton, parentSpace = ZV_Tools.SkeletonOf(si)
	if skeleton == nil or si:CheckIfLocked(si.layer, true) then
		return
	end
	local where = ZV_Tools.InSkeleton(si, parentSpace, ev.startVec)
	local id = ZV_Tools.BoneNear(si, skeleton, where, kPickPixels)
	if id < 0 then
		return
	end
	local bone = skeleton:Bone(id)
	local base, tip = ZV_Tools.BoneEnds(bone)
	local along = Distance(base, tip) > 0 and
		((where.x - base.x) * (tip.x - base.x) + (where.y - base.y) * (tip.y - base.y)) / Distance(base, tip) ^ 2 or 1
	si.document:PrepUndo(nil)
	skeleton:SelectNone()
	bone.fSelected = true
	local mode = "turn"
	if si.frame == 0 then
		mode = along >= kOuterPart and "stretch" or "move"
	elseif self.options.ik then
		mode = "ik"
	end
	self.drag = {skeleton = skeleton, id = id, parentSpace = parentSpace, mode = mode, start = where,
		base = base, tip = tip, angle = bone.fAnimAngle:GetValue(si.frame), length = bone.fLength,
		pos = bone.fAnimPos:GetValue(0), children = ChildPlaces(skeleton, id),
		sweep = ZV_Tools.Sweep(base, where), tipSweep = ZV_Tools.Sweep(base, tip)}
end

-- Sets the frame-0 length of bone `id`, its children's places along it
-- scaled alike from `places` (as ChildPlaces gives them), of length `from`.
local function SetRestLength(skeleton, id, length, from, places)
	skeleton:Bone(id).fLength = length
	for child, place in pairs(places) do
		local bone = skeleton:Bone(child)
		local pos = Vec(place[1] * length / from, place[2])
		bone.fAnimPos:SetValue(0, pos)
		bone.fPos = pos
	end
end

-- Keys the bone's angle at the frame.
local function SetAngle(bone, frame, angle)
	bone.fAnimAngle:SetValue(frame, angle)
	bone.fAngle = angle
end

-- Moves the bone's base by the drag, in its parent's rest coordinates.
function PF_TransformBone:Move(si, where)
	local d = self.drag
	local bone = d.skeleton:Bone(d.id)
	local pos = Vec(d.base.x + where.x - d.start.x, d.base.y + where.y - d.start.y)
	if bone.fParent >= 0 then
		local inverse = ZV_Tools.Matrix()
		inverse:Set(d.skeleton:Bone(bone.fParent).fRestMatrix)
		inverse:Invert()
		inverse:Transform(pos)
	end
	bone.fAnimPos:SetValue(0, pos)
	bone.fPos = pos
end

-- Turns and stretches the bone so that its tip keeps to the pointer.
function PF_TransformBone:Stretch(si, where)
	local d = self.drag
	local bone = d.skeleton:Bone(d.id)
	local tip = Vec(d.tip.x + where.x - d.start.x, d.tip.y + where.y - d.start.y)
	SetAngle(bone, 0, d.angle + d.tipSweep:Swept(tip))
	local length = math.max(kShortest, d.length * Distance(d.base, tip) / math.max(Distance(d.base, d.tip), kShortest))
	SetRestLength(d.skeleton, d.id, length, d.length, d.children)
end

-- Turns the bone about its base by the angle the pointer swept, past half
-- a turn too.
function PF_TransformBone:Turn(si, where)
	local d = self.drag
	local bone = d.skeleton:Bone(d.id)
	SetAngle(bone, si.frame, d.angle + bone:ParentalFlipFactor() * d.sweep:Swept(where))
end

function PF_TransformBone:OnMouseMoved(si, ev)
	local d = self.drag
	if d == nil then
		return
	end
	local where = ZV_Tools.InSkeleton(si, d.parentSpace, ev.vec)
	if d.mode == "move" then
		self:Move(si, where)
	elseif d.mode == "stretch" then
		self:Stretch(si, where)
	elseif d.mode == "ik" then
		local target = Vec(d.tip.x + where.x - d.start.x, d.tip.y + where.y - d.start.y)
		ZV_Tools.PoseByIK(d.skeleton, d.id, target, si.frame)
	else
		self:Turn(si, where)
	end
	d.skeleton:UpdateBoneMatrix(-1)
	si.document:SetDirty()
	if si.view ~= nil then
		si.view:DrawMe()
	end
end

function PF_TransformBone:OnMouseUp(si, ev)
	if self.drag ~= nil then
		self:OnMouseMoved(si, ev)
		self.drag = nil
		si:UpdateUI()
	end
end

-- The selected bone, its id and skeleton, or nil.
local function SelectedBone(si)
	local skeleton = ZV_Tools.SkeletonOf(si)
	if skeleton == nil or skeleton:SelectedBoneID() < 0 then
		return nil
	end
	local id = skeleton:SelectedBoneID()
	return skeleton:Bone(id), id, skeleton
end

-- The angle in degrees; the length as shown: at rest times the scale.
function PF_TransformBone:TransientValue(si, key)
	local bone = SelectedBone(si)
	if bone == nil then
		return 0
	end
	if key == "angle" then
		return math.deg(bone.fAnimAngle:GetValue(si.frame))
	end
	return bone.fLength * bone.fAnimScale:GetValue(si.frame)
end

-- A typed angle keys the bone's angle at the current frame. A typed length
-- is the bone's own at frame 0, its children going along, and keys its
-- scale at a later frame. Each entry is one undo step.
function PF_TransformBone:ApplyOption(si, key, value)
	local bone, id, skeleton = SelectedBone(si)
	if bone == nil or (key ~= "angle" and key ~= "length") or si:CheckIfLocked(si.layer, true) then
		return
	end
	if value ~= value or math.abs(value) == math.huge then
		return  -- no number
	end
	local scale = bone.fAnimScale:GetValue(si.frame)
	if key == "length" and (value < kShortest or bone.fLength < kShortest or math.abs(scale) < 1e-6) then
		return
	end
	si.document:PrepUndo(nil)
	if key == "angle" then
		SetAngle(bone, si.frame, math.rad(value))
	elseif si.frame == 0 then
		SetRestLength(skeleton, id, value / scale, bone.fLength, ChildPlaces(skeleton, id))
	else
		bone.fAnimScale:SetValue(si.frame, value / bone.fLength)
		bone.fScale = value / bone.fLength
	end
	skeleton:UpdateBoneMatrix(-1)
	si.document:SetDirty()
	si:UpdateUI()
end
