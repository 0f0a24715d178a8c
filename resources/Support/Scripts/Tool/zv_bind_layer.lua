-- Bind Layer: a click on a bone binds the current layer to it, so that the
-- layer follows the bone; a click away from every bone frees the layer again.
-- The layer must lie inside a bone layer.

ScriptName = "PF_BindLayer"

PF_BindLayer = {}

-- How near a click must come to a bone, in document pixels.
local kPickPixels = 12

local function Text(request)
	return ZAVO.Localize(request)
end

local function Vec(x, y)
	local v = PF.Vector2:new_local()
	v:Set(x, y)
	return v
end

function PF_BindLayer:Name()
	return Text("/Scripts/Tool/BindLayer/Name=Bind Layer")
end

function PF_BindLayer:Version()
	return "1.0"
end

function PF_BindLayer:Description()
	return Text("/Scripts/Tool/BindLayer/Description=Click a bone to bind the current layer to it; click away from the bones to free the layer")
end

function PF_BindLayer:Creator()
	return "Zavo"
end

function PF_BindLayer:UILabel()
	return Text("/Scripts/Tool/BindLayer/Label=Bind Layer")
end

function PF_BindLayer:IsBeginnerScript()
	return true
end

function PF_BindLayer:IsEnabled(si)
	return si:ParentSkeleton() ~= nil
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

-- The id of the bone within the pick radius of `where` (bone layer
-- coordinates), or -1.
local function BoneNear(si, skeleton, where)
	local id = skeleton:NearestBone(where)
	if id < 0 then
		return -1
	end
	local bone = skeleton:Bone(id)
	local base, tip = Vec(0, 0), Vec(bone.fLength, 0)
	bone.fMovedMatrix:Transform(base)
	bone.fMovedMatrix:Transform(tip)
	return DistanceToSegment(where, base, tip) <= si:PixelToDoc(kPickPixels) and id or -1
end

function PF_BindLayer:OnMouseDown(si, ev)
	local skeleton = si:ParentSkeleton()
	if skeleton == nil then
		return
	end
	local m = PF.Matrix:new_local()
	si.layer:GetLayerTransform(si.frame, m, si.document)
	local where = Vec(ev.vec.x, ev.vec.y)
	m:Transform(where)
	skeleton:UpdateBoneMatrix(-1)
	local id = BoneNear(si, skeleton, where)
	if id == si.layer:LayerParentBone() then
		return
	end
	si.document:PrepUndo(si.layer)
	si.layer:SetLayerParentBone(id)
	skeleton:SelectNone()
	if id >= 0 then
		skeleton:Bone(id).fSelected = true
	end
	si.document:SetDirty()
	si:UpdateUI()
end

function PF_BindLayer:OnMouseMoved(si, ev)
end

function PF_BindLayer:OnMouseUp(si, ev)
end
