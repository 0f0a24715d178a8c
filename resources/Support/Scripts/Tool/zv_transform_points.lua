-- Transform Points: a drag moves the selected points, a drag on a corner of
-- their box scales them (Shift keeps proportions), a drag just outside a
-- corner turns them about the pivot (the box's middle until a Ctrl-drag, or
-- a drag in the "Place pivot" mode, puts it elsewhere); the arrow keys nudge
-- them. A
-- press away from the selection selects by box, as Select Points does. Every
-- change keys the points at the current frame. A dragged end point dropped
-- on another point is welded to it (auto-weld option).

ScriptName = "PF_TransformPoints"

PF_TransformPoints = {}

ZV_Tools.Describe(PF_TransformPoints, "TransformPoints", "Transform Points",
	"Drag to move the selected points, drag a corner to scale (Shift keeps proportions), drag outside a corner to rotate (Ctrl-drag places the pivot); arrow keys nudge")
ZV_Tools.DescribeForBeginners(PF_TransformPoints, "TransformPoints",
	"Drag the selected points to move them. Drag a corner of the box around them to make them bigger or smaller (hold Shift to keep their proportions), or drag just outside a corner to turn them around the pivot, which a drag with Ctrl held (or in the Place pivot mode) puts elsewhere. The arrow keys move them a pixel at a time (ten with Shift). Drag across empty canvas to select points.")

local Vec = ZV_Tools.Vec

local kMode = {"/Scripts/Tool/TransformPoints/Auto=By handle", "/Scripts/Tool/TransformPoints/Move=Move",
	"/Scripts/Tool/TransformPoints/Scale=Scale", "/Scripts/Tool/TransformPoints/Rotate=Rotate",
	"/Scripts/Tool/TransformPoints/Pivot=Place pivot"}
local PIVOT = 5

ZV_Tools.Options(PF_TransformPoints, "PF_TransformPoints", {
	{key = "mode", kind = "choice", default = 1, label = "/Scripts/Tool/TransformPoints/Drag=Drag", choices = kMode},
	{key = "proportional", kind = "bool", default = false,
		label = "/Scripts/Tool/TransformPoints/Proportional=Keep proportions"},
	{key = "autoWeld", kind = "bool", default = true, label = "/Scripts/Tool/AutoWeld=Auto-weld"},
	{key = "x", kind = "float", transient = true, label = "/Scripts/Tool/TransformPoints/X=X"},
	{key = "y", kind = "float", transient = true, label = "/Scripts/Tool/TransformPoints/Y=Y"},
	{key = "scale", kind = "float", transient = true, label = "/Scripts/Tool/TransformPoints/ScaleBy=Scale %"},
	{key = "angle", kind = "float", transient = true, label = "/Scripts/Tool/TransformPoints/Angle=Angle"},
})

-- How near a press must come to a point or a handle, in document pixels.
local kPickPixels = 8

function PF_TransformPoints:IsEnabled(si)
	return si:DrawingMesh() ~= nil
end

local function HasSelection(mesh)
	return #ZV_Tools.SelectedPoints(mesh) > 0
end

local kForcedMode = {nil, "move", "scale", "rotate"}

-- What tells one selection from another, for the pivot it was given.
local function SelectionKey(mesh)
	local ids = ZV_Tools.SelectedPoints(mesh)
	return #ids .. ":" .. (ids[1] or "") .. ":" .. (ids[#ids] or "")
end

-- The point turns and typed scales go about: where the pivot was dragged
-- for this selection, else the middle of its box.
function PF_TransformPoints:Pivot(mesh)
	if self.pivot ~= nil and self.pivotKey == SelectionKey(mesh) then
		return Vec(self.pivot.x, self.pivot.y)
	end
	local low, high = ZV_Tools.SelectedBox(mesh)
	return Vec((low.x + high.x) / 2, (low.y + high.y) / 2)
end

function PF_TransformPoints:OnMouseDown(si, ev)
	local mesh = si:DrawingMesh()
	self.mesh = mesh
	self.mode = nil
	if mesh == nil then
		return
	end
	local where = ev.drawingStartVec
	local r = ZV_Tools.ViewPixels(si, kPickPixels)
	local id = mesh:ClosestPoint(where)
	local onPoint = id >= 0 and (mesh:Point(id).fPos - where):Mag() <= r
	local mode, fixed = nil, nil
	if (ev.ctrlKey or self.options.mode == PIVOT) and HasSelection(mesh) then
		self.mode = "pivot"  -- places the pivot; the document does not change
		self:PlacePivot(si, ev)
		return
	end
	if onPoint then
		mode = "move"
	elseif HasSelection(mesh) then
		local low, high = ZV_Tools.SelectedBox(mesh)
		mode, fixed = ZV_Tools.HandleAt(where, low, high, r)
	end
	local forced = kForcedMode[self.options.mode]
	if forced ~= nil and mode ~= nil then
		mode = forced
	end
	if mode == nil then
		self.mode = "box"
		self.keep = ev.shiftKey
		self.boxStart = Vec(where.x, where.y)
		self.corner = Vec(where.x, where.y)
		return
	end
	self.mode = mode
	self.start = Vec(where.x, where.y)
	si.document:PrepUndo(si.drawingLayer)
	if onPoint and not mesh:Point(id).fSelected then
		if not ev.shiftKey then
			mesh:SelectNone()
		end
		mesh:Point(id).fSelected = true
	end
	self.centre = self:Pivot(mesh)
	self.fixed = fixed or self.centre
	-- The selection stays as it is during the drag: its readout is found once.
	self.dragReadout = nil
	self.dragReadout = self:Readout(mesh)
	self.pressAngle, self.pressScale = self.dragReadout.angle, self.dragReadout.scale
	mesh:PrepMovePoints()
end

-- Where the selected points are, to tell one state of the selection from another.
local function Places(mesh)
	local places = {}
	for _, id in ipairs(ZV_Tools.SelectedPoints(mesh)) do
		local p = mesh:Point(id).fPos
		places[#places + 1] = p.x
		places[#places + 1] = p.y
	end
	return places
end

-- Undo reads the points back from text: equal within that text's precision.
local function SamePlaces(a, b)
	if #a ~= #b then
		return false
	end
	for i = 1, #a do
		if math.abs(a[i] - b[i]) > 1e-5 then
			return false
		end
	end
	return true
end

-- The turn (degrees) and the scale (percent) the bar shows: what the drags
-- and the typed entries have done to this selection since it was made. Each
-- change leaves the points' places with the readout it gave, so that Undo and
-- Redo, which bring earlier or later places back, bring their readout too.
function PF_TransformPoints:Readout(mesh)
	local key = SelectionKey(mesh)
	if self.readout == nil or self.readout.key ~= key then
		self.readout = {key = key, angle = 0, scale = 100}
		self.steps, self.step = {{places = Places(mesh), angle = 0, scale = 100}}, 1
		return self.readout
	end
	if self.dragReadout ~= nil then
		return self.readout  -- a drag under way: its readout follows the pointer
	end
	local places = Places(mesh)
	for i = #self.steps, 1, -1 do
		local step = self.steps[i]
		if SamePlaces(step.places, places) then
			self.readout.angle, self.readout.scale, self.step = step.angle, step.scale, i
			return self.readout
		end
	end
	-- Places no change of this tool made: they are the new start.
	self.readout.angle, self.readout.scale = 0, 100
	self.steps, self.step = {{places = places, angle = 0, scale = 100}}, 1
	return self.readout
end

-- After a change: the steps undone before it are gone, the new one follows.
function PF_TransformPoints:RememberStep(mesh)
	local readout = self.readout
	if readout == nil or readout.key ~= SelectionKey(mesh) then
		self:Readout(mesh)  -- another selection now (a weld): it starts here
		return
	end
	for i = #self.steps, self.step + 1, -1 do
		self.steps[i] = nil
	end
	self.steps[#self.steps + 1] = {places = Places(mesh), angle = readout.angle, scale = readout.scale}
	self.step = #self.steps
end

function PF_TransformPoints:OnMouseMoved(si, ev)
	if self.mesh == nil or self.mode == nil then
		return
	end
	if self.mode == "box" then
		self.corner = Vec(ev.drawingVec.x, ev.drawingVec.y)
	elseif self.mode == "pivot" then
		self:PlacePivot(si, ev)
	else
		self:Apply(si, ev)
	end
	if si.view ~= nil then
		si.view:DrawMe()
	end
end

function PF_TransformPoints:PlacePivot(si, ev)
	self.pivot = ZV_Tools.Snapped(si, ev.drawingVec)
	self.pivotKey = SelectionKey(self.mesh)
end

-- The drag from the press to `ev` applied to the points as they were at the press.
function PF_TransformPoints:Apply(si, ev)
	local sx, sy, angle = ZV_Tools.ApplyHandleDrag(si, self, ev, self.options.proportional)
	local readout = self.dragReadout
	if self.mode == "rotate" then
		readout.angle = self.pressAngle + math.deg(angle)
	elseif self.mode == "scale" then
		readout.scale = self.pressScale * (math.abs(sx) >= math.abs(sy) and sx or sy)
	end
end

function PF_TransformPoints:OnMouseUp(si, ev)
	local mesh = self.mesh
	if mesh == nil or self.mode == nil then
		return
	end
	if self.mode == "box" then
		ZV_Tools.SelectInBox(mesh, ev.drawingStartVec, ev.drawingVec, self.keep)
	elseif self.mode == "pivot" then
		self:PlacePivot(si, ev)
	else
		self:Apply(si, ev)
		if self.mode == "move" and self.options.autoWeld then
			self:WeldDropped(si, mesh)
		end
		si.document:SetDirty()
		self.dragReadout = nil
		self:RememberStep(mesh)
	end
	self.mode = nil
	self.mesh = nil
	si:UpdateUI()
end

-- A single dragged end point dropped within reach of another point becomes
-- that point.
function PF_TransformPoints:WeldDropped(si, mesh)
	local selected = ZV_Tools.SelectedPoints(mesh)
	local moved = selected[1]
	if #selected ~= 1 or not mesh:Point(moved):IsEndpoint() then
		return
	end
	local target = mesh:ClosestPoint(mesh:Point(moved).fPos, moved)
	if target >= 0 and (mesh:Point(target).fPos - mesh:Point(moved).fPos):Mag() <= si:PixelToDoc(kPickPixels) then
		mesh:WeldPoints(moved, target, si.drawingLayerFrame)
	end
end

-- The box under way, or the selection's box with its handles.
function PF_TransformPoints:DrawMe(si, view)
	if self.mode == "box" and self.mesh ~= nil then
		ZV_Tools.DrawInLayer(si, view, function()
			ZV_Tools.DrawBox(view, self.boxStart, self.corner)
		end)
	else
		local mesh = si:DrawingMesh()
		ZV_Tools.DrawHandles(si, view, kPickPixels, mesh ~= nil and HasSelection(mesh) and self:Pivot(mesh) or nil)
	end
end

-- One undoable change of the selection: `change(mesh)` after the points are
-- readied, then the keys at the current frame.
function PF_TransformPoints:Change(si, change)
	local mesh = si:DrawingMesh()
	if mesh == nil or not HasSelection(mesh) or si:CheckIfLocked(si.layer, true) then
		return false
	end
	si.document:PrepUndo(si.drawingLayer)
	mesh:PrepMovePoints()
	self:Readout(mesh)  -- the readout of the places the change starts from
	change(mesh)
	self:RememberStep(mesh)
	si:AddPointKeyframe(si.drawingFrame)
	si.document:SetDirty()
	si:UpdateUI()
	return true
end

function PF_TransformPoints:OnKeyDown(si, ev)
	local step = si:PixelToDoc(ev.shiftKey and 10 or 1)
	local nudges = {[PF.GUI.KEY_LEFT] = {-step, 0}, [PF.GUI.KEY_RIGHT] = {step, 0},
		[PF.GUI.KEY_UP] = {0, step}, [PF.GUI.KEY_DOWN] = {0, -step}}
	local nudge = nudges[ev.keyCode]
	if nudge == nil then
		return false
	end
	self:Change(si, function(mesh)
		mesh:TransformPoints(Vec(nudge[1], nudge[2]), 1, 1, 0, Vec(0, 0))
	end)
	return true
end

function PF_TransformPoints:TransientValue(si, key)
	local mesh = si:DrawingMesh()
	if mesh == nil or not HasSelection(mesh) then
		self.readout = nil  -- the next selection starts from no turn and no scale
		return 0
	end
	local centre = mesh:SelectedCenter()
	local readout = self:Readout(mesh)
	local values = {x = centre.x, y = centre.y, scale = readout.scale, angle = readout.angle}
	return values[key]
end

-- A typed entry: the selection's middle moved to X or Y, or the selection
-- scaled or turned about its pivot until the bar's Scale % or Angle reads
-- the typed value.
function PF_TransformPoints:ApplyOption(si, key, value)
	self:Change(si, function(mesh)
		local c = mesh:SelectedCenter()
		local pivot = self:Pivot(mesh)
		local readout = self:Readout(mesh)
		local zero = Vec(0, 0)
		if key == "x" then
			mesh:TransformPoints(Vec(value - c.x, 0), 1, 1, 0, zero)
		elseif key == "y" then
			mesh:TransformPoints(Vec(0, value - c.y), 1, 1, 0, zero)
		elseif key == "scale" and math.abs(readout.scale) > 1e-9 then
			local factor = value / readout.scale
			mesh:TransformPoints(zero, factor, factor, 0, pivot)
			readout.scale = value
		elseif key == "angle" then
			mesh:TransformPoints(zero, 1, 1, math.rad(value - readout.angle), pivot)
			readout.angle = value
		end
	end)
end
