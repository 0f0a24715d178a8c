-- Transform Layer: a drag inside the current layer's box moves the layer, a
-- drag on a corner of the box scales it about its origin, a drag outside the
-- box turns it about its origin. Shift keeps a move straight, a scale in
-- proportion and a turn to steps of 15 degrees. Every change keys the
-- translation, scale or rotation channel at the current frame; the bar takes
-- the position, scale and angle as numbers.

ScriptName = "PF_TransformLayer"

PF_TransformLayer = {}

ZV_Tools.Describe(PF_TransformLayer, "TransformLayer", "Transform Layer",
	"Drag to move the layer, drag a corner to scale it, drag outside its box to rotate it about its origin (Shift constrains)")
ZV_Tools.DescribeForBeginners(PF_TransformLayer, "TransformLayer",
	"Drag inside the layer to move it. Drag a corner of the box around it to make it bigger or smaller (hold Shift to keep its proportions), or drag outside the box to turn it around its origin. Hold Shift while moving to keep to a straight line.")

local Vec = ZV_Tools.Vec

local Vec3 = ZV_Tools.Vec3

ZV_Tools.Options(PF_TransformLayer, "PF_TransformLayer", {
	{key = "x", kind = "float", transient = true, label = "/Scripts/Tool/TransformLayer/X=X"},
	{key = "y", kind = "float", transient = true, label = "/Scripts/Tool/TransformLayer/Y=Y"},
	{key = "scaleX", kind = "float", transient = true, label = "/Scripts/Tool/TransformLayer/ScaleX=Scale X"},
	{key = "scaleY", kind = "float", transient = true, label = "/Scripts/Tool/TransformLayer/ScaleY=Scale Y"},
	{key = "angle", kind = "float", transient = true, label = "/Scripts/Tool/TransformLayer/Angle=Angle"},
})

-- How near a press must come to a corner, in document pixels.
local kPickPixels = 8
-- The step of a constrained turn.
local kAngleStep = math.rad(15)

function PF_TransformLayer:IsEnabled(si)
	return si.layer ~= nil
end

function PF_TransformLayer:IsRelevant(si)
	return true
end

local LayerMatrix = ZV_Tools.LayerMatrix

local function Transformed(m, x, y)
	local v = Vec(x, y)
	m:Transform(v)
	return v
end

-- The layer's box corners in its own coordinates, or nil for an empty layer.
local function Corners(si)
	local box = si.layer:Bounds(si.frame)
	if box:IsEmpty() then
		return nil
	end
	return {Vec(box.fMin.x, box.fMin.y), Vec(box.fMax.x, box.fMin.y), Vec(box.fMax.x, box.fMax.y),
		Vec(box.fMin.x, box.fMax.y)}, box
end

-- What a press at `where` (layer coordinates) does: "scale" on a corner,
-- "move" inside the box, "rotate" outside it.
function PF_TransformLayer:ModeAt(si, where)
	local corners, box = Corners(si)
	if corners == nil then
		return "move"
	end
	local m = LayerMatrix(si)
	local reach = si:PixelToDoc(kPickPixels)
	local pointer = Transformed(m, where.x, where.y)
	for _, corner in ipairs(corners) do
		local at = Transformed(m, corner.x, corner.y)
		if math.sqrt((at.x - pointer.x) ^ 2 + (at.y - pointer.y) ^ 2) <= reach then
			return "scale"
		end
	end
	if box:Contains(Vec(where.x, where.y)) then
		return "move"
	end
	return "rotate"
end

function PF_TransformLayer:OnMouseDown(si, ev)
	self.mode = nil
	local layer = si.layer
	if layer == nil or si:CheckIfLocked(layer, true) then
		return
	end
	local origin = layer:Origin()
	self.mode = self:ModeAt(si, ev.startVec)
	self.startPointer = Transformed(LayerMatrix(si), ev.startVec.x, ev.startVec.y)
	self.startLocal = Vec(ev.startVec.x - origin.x, ev.startVec.y - origin.y)
	self.pivot = Transformed(LayerMatrix(si), origin.x, origin.y)
	self.sweep = ZV_Tools.Sweep(self.pivot, self.startPointer)
	local t, s = layer.fTranslation:GetValue(si.frame), layer.fScale:GetValue(si.frame)
	self.translation = {t.x, t.y, t.z}
	self.scale = {s.x, s.y, s.z}
	self.angle = layer.fRotationZ:GetValue(si.frame)
	self.pressInverse = LayerMatrix(si)
	self.pressInverse:Invert()
	si.document:PrepUndo(layer)
end

-- The gesture as it stands, `pointer` in the coordinates of the layer's parent
-- and `here` in the layer's own as they were at the press.
function PF_TransformLayer:Apply(si, pointer, here, constrain)
	local layer = si.layer
	if self.mode == "move" then
		local dx, dy = pointer.x - self.startPointer.x, pointer.y - self.startPointer.y
		if constrain then
			if math.abs(dx) > math.abs(dy) then dy = 0 else dx = 0 end
		end
		local t = self.translation
		layer.fTranslation:SetValue(si.frame, Vec3(t[1] + dx, t[2] + dy, t[3]))
	elseif self.mode == "scale" then
		local factor = {1, 1}
		for i, axis in ipairs({"x", "y"}) do
			if math.abs(self.startLocal[axis]) > 1e-6 then
				factor[i] = here[axis] / self.startLocal[axis]
			end
		end
		if constrain then
			local f = math.max(math.abs(factor[1]), math.abs(factor[2]))
			factor = {f, f}
		end
		local s = self.scale
		layer.fScale:SetValue(si.frame, Vec3(s[1] * factor[1], s[2] * factor[2], s[3]))
	elseif self.mode == "rotate" then
		-- The angle turned through, not its nearest equal: a drag past half a
		-- turn keys it whole, so the in-betweens turn the way the drag went.
		local turn = self.sweep:Swept(pointer)
		if constrain then
			turn = math.floor(turn / kAngleStep + 0.5) * kAngleStep
		end
		layer.fRotationZ:SetValue(si.frame, self.angle + turn)
	end
end

function PF_TransformLayer:OnMouseMoved(si, ev)
	if self.mode == nil then
		return
	end
	-- The pointer comes in the layer's coordinates as they stand now: take it
	-- to the parent's, then into the layer's as they were at the press.
	local pointer = Transformed(LayerMatrix(si), ev.vec.x, ev.vec.y)
	local here = Transformed(self.pressInverse, pointer.x, pointer.y)
	local origin = si.layer:Origin()
	here = Vec(here.x - origin.x, here.y - origin.y)
	self:Apply(si, pointer, here, ev.shiftKey)
	si.document:SetDirty()
	if si.view ~= nil then
		si.view:DrawMe()
	end
end

function PF_TransformLayer:OnMouseUp(si, ev)
	if self.mode == nil then
		return
	end
	self.mode = nil
	si.document:SetDirty()
	si:UpdateUI()
end

-- The box is drawn where the layer stands now: the overlay is drawn in the
-- document's coordinates, so the box goes through the layer's whole
-- transform, its parents' and the camera's included.
function PF_TransformLayer:DrawMe(si, view)
	local g = view:Graphics()
	if si.layer == nil or g == nil then
		return
	end
	local corners = Corners(si)
	if corners == nil then
		return
	end
	local m = ZV_Tools.Matrix()
	si.layer:GetFullTransform(si.frame, m, si.document)
	g:Push()
	g:ApplyMatrix(m)
	ZV_Tools.DrawBox(view, corners[1], corners[3])
	g:Pop()
end

function PF_TransformLayer:TransientValue(si, key)
	local layer = si.layer
	if layer == nil then
		return 0
	end
	local t, s = layer.fTranslation:GetValue(si.frame), layer.fScale:GetValue(si.frame)
	local values = {x = t.x, y = t.y, scaleX = s.x * 100, scaleY = s.y * 100,
		angle = math.deg(layer.fRotationZ:GetValue(si.frame))}
	return values[key]
end

-- A typed entry keys its channel at the current frame, as one undo step.
function PF_TransformLayer:ApplyOption(si, key, value)
	local layer = si.layer
	if layer == nil or si:CheckIfLocked(layer, true) then
		return
	end
	si.document:PrepUndo(layer)
	local t, s = layer.fTranslation:GetValue(si.frame), layer.fScale:GetValue(si.frame)
	if key == "x" or key == "y" then
		local v = {x = t.x, y = t.y}
		v[key] = value
		layer.fTranslation:SetValue(si.frame, Vec3(v.x, v.y, t.z))
	elseif key == "scaleX" or key == "scaleY" then
		local v = {scaleX = s.x, scaleY = s.y}
		v[key] = value / 100
		layer.fScale:SetValue(si.frame, Vec3(v.scaleX, v.scaleY, s.z))
	elseif key == "angle" then
		layer.fRotationZ:SetValue(si.frame, math.rad(value))
	end
	si.document:SetDirty()
	si:UpdateUI()
end
