-- Manipulate Bones: a drag on a bone turns it about its base at the current
-- frame, which keys its angle there; the layers bound to it follow.

ScriptName = "PF_ManipulateBones"

PF_ManipulateBones = {}

-- How near a press must come to a bone, in document pixels.
local kPickPixels = 12

local function Text(request)
	return ZAVO.Localize(request)
end

local function Vec(x, y)
	local v = PF.Vector2:new_local()
	v:Set(x, y)
	return v
end

function PF_ManipulateBones:Name()
	return Text("/Scripts/Tool/ManipulateBones/Name=Manipulate Bones")
end

function PF_ManipulateBones:Version()
	return "1.0"
end

function PF_ManipulateBones:Description()
	return Text("/Scripts/Tool/ManipulateBones/Description=Drag a bone to turn it at the current frame")
end

function PF_ManipulateBones:Creator()
	return "Zavo"
end

function PF_ManipulateBones:UILabel()
	return Text("/Scripts/Tool/ManipulateBones/Label=Manipulate Bones")
end

function PF_ManipulateBones:IsBeginnerScript()
	return true
end

-- The skeleton the current layer shows: its own or the one around it, and
-- whether the pointer must be taken into the parent's space.
local function SkeletonOf(si)
	local own = si:LayerAsBone(si.layer)
	if own ~= nil then
		return own:Skeleton(), false
	end
	return si:ParentSkeleton(), true
end

function PF_ManipulateBones:IsEnabled(si)
	return si.layer ~= nil and SkeletonOf(si) ~= nil
end

local function DistanceToSegment(p, a, b)
	local abx, aby = b.x - a.x, b.y - a.y
	local apx, apy = p.x - a.x, p.y - a.y
	local lengthSquared = abx * abx + aby * aby
	local t = 0
	if lengthSquared > 0 then
		t = math.max(0, math.min(1, (apx * abx + apy * aby) / lengthSquared))
	end
	local dx, dy = apx - t * abx, apy - t * aby
	return math.sqrt(dx * dx + dy * dy)
end

-- A bone's base and tip in the skeleton's coordinates.
local function Ends(bone)
	local base, tip = Vec(0, 0), Vec(bone.fLength, 0)
	bone.fMovedMatrix:Transform(base)
	bone.fMovedMatrix:Transform(tip)
	return base, tip
end

function PF_ManipulateBones:Place(si, where)
	local v = Vec(where.x, where.y)
	if self.parentSpace then
		local m = PF.Matrix:new_local()
		si.layer:GetLayerTransform(si.frame, m, si.document)
		m:Transform(v)
	end
	return v
end

function PF_ManipulateBones:OnMouseDown(si, ev)
	self.skeleton = nil
	local skeleton, parentSpace = SkeletonOf(si)
	if skeleton == nil then
		return
	end
	self.parentSpace = parentSpace
	skeleton:UpdateBoneMatrix(-1)
	local where = self:Place(si, ev.startVec)
	local id = skeleton:NearestBone(where)
	if id < 0 then
		return
	end
	local bone = skeleton:Bone(id)
	local base, tip = Ends(bone)
	if DistanceToSegment(where, base, tip) > si:PixelToDoc(kPickPixels) then
		return
	end
	si.document:PrepUndo(nil)
	skeleton:SelectNone()
	bone.fSelected = true
	self.skeleton, self.bone = skeleton, id
	self.base = base
	self.startPointer = math.atan2(where.y - base.y, where.x - base.x)
	self.startAngle = bone.fAnimAngle:GetValue(si.frame)
end

-- The bone turned by the angle the pointer swept about its base.
function PF_ManipulateBones:Turn(si, ev)
	local where = self:Place(si, ev.vec)
	local swept = math.atan2(where.y - self.base.y, where.x - self.base.x) - self.startPointer
	local bone = self.skeleton:Bone(self.bone)
	local angle = self.startAngle + swept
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
