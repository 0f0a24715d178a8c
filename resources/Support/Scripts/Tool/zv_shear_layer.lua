-- Shear Layer: a drag slants the current layer about its origin. Pressed
-- above or below the origin, a sideways drag slants it horizontally; pressed
-- beside it, an up or down drag slants it vertically. Keys the shear channel
-- at the current frame; the bar takes the two slants as numbers.

ScriptName = "PF_ShearLayer"

PF_ShearLayer = {}

ZV_Tools.Describe(PF_ShearLayer, "ShearLayer", "Shear Layer",
	"Drag above or below the origin to slant the layer sideways, beside it to slant it up or down")
ZV_Tools.DescribeForBeginners(PF_ShearLayer, "ShearLayer",
	"Press above or below the layer's origin and drag sideways to slant the layer; press beside the origin and drag up or down to slant it the other way.")

local Vec = ZV_Tools.Vec

ZV_Tools.Options(PF_ShearLayer, "PF_ShearLayer", {
	{key = "x", kind = "float", transient = true, label = "/Scripts/Tool/ShearLayer/X=Shear X"},
	{key = "y", kind = "float", transient = true, label = "/Scripts/Tool/ShearLayer/Y=Shear Y"},
})

-- A press nearer the origin than this leaves the shear alone.
local kLeast = 1e-4

function PF_ShearLayer:IsEnabled(si)
	return si.layer ~= nil
end

function PF_ShearLayer:IsRelevant(si)
	return true
end

local LayerMatrix = ZV_Tools.LayerMatrix

local function SetShear(si, x, y, z)
	si.layer.fShear:SetValue(si.frame, ZV_Tools.Vec3(x, y, z))
end

function PF_ShearLayer:OnMouseDown(si, ev)
	self.lever = nil
	if si.layer == nil or si:CheckIfLocked(si.layer, true) then
		return
	end
	local origin = si.layer:Origin()
	local lever = Vec(ev.startVec.x - origin.x, ev.startVec.y - origin.y)
	if math.max(math.abs(lever.x), math.abs(lever.y)) < kLeast then
		return
	end
	self.lever = lever
	self.sideways = math.abs(lever.y) >= math.abs(lever.x)
	local h = si.layer.fShear:GetValue(si.frame)
	self.shear = {h.x, h.y, h.z}
	self.pressInverse = LayerMatrix(si)
	self.pressInverse:Invert()
	si.document:PrepUndo(si.layer)
end

function PF_ShearLayer:OnMouseMoved(si, ev)
	if self.lever == nil then
		return
	end
	-- The pointer into the layer's coordinates as they were at the press.
	local here = Vec(ev.vec.x, ev.vec.y)
	LayerMatrix(si):Transform(here)
	self.pressInverse:Transform(here)
	local origin = si.layer:Origin()
	local h = self.shear
	if self.sideways then
		SetShear(si, h[1] + (here.x - origin.x - self.lever.x) / self.lever.y, h[2], h[3])
	else
		SetShear(si, h[1], h[2] + (here.y - origin.y - self.lever.y) / self.lever.x, h[3])
	end
	si.document:SetDirty()
	if si.view ~= nil then
		si.view:DrawMe()
	end
end

function PF_ShearLayer:OnMouseUp(si, ev)
	if self.lever ~= nil then
		self.lever = nil
		si:UpdateUI()
	end
end

function PF_ShearLayer:TransientValue(si, key)
	if si.layer == nil then
		return 0
	end
	return si.layer.fShear:GetValue(si.frame)[key]
end

function PF_ShearLayer:ApplyOption(si, key, value)
	if si.layer == nil or si:CheckIfLocked(si.layer, true) then
		return
	end
	si.document:PrepUndo(si.layer)
	local h = si.layer.fShear:GetValue(si.frame)
	local v = {x = h.x, y = h.y}
	v[key] = value
	SetShear(si, v.x, v.y, h.z)
	si.document:SetDirty()
	si:UpdateUI()
end
