-- Draw Shape: a drag draws a filled, outlined shape on the current vector
-- layer, in the box the drag spans: a rectangle, oval, triangle, star,
-- polygon or arrow, chosen in the options bar. Shift (or the "Even" option)
-- makes the box square; "From centre" grows it around the press; Alt draws
-- an oval whatever the choice.

ScriptName = "PF_DrawShape"

PF_DrawShape = {}

ZV_Tools.Describe(PF_DrawShape, "DrawShape", "Draw Shape",
	"Drag to draw the shape chosen in the options bar (Shift for even sides, Alt for an oval)")
ZV_Tools.DescribeForBeginners(PF_DrawShape, "DrawShape",
	"Drag on the canvas to draw a filled shape: choose a rectangle, oval, triangle, star, polygon or arrow in the bar above the canvas. Hold Shift (or tick Even) for equal width and height; tick From centre to draw outwards from where you press.")

local Vec = ZV_Tools.Vec

local kShapes = {"/Scripts/Tool/DrawShape/Rectangle=Rectangle", "/Scripts/Tool/DrawShape/Oval=Oval",
	"/Scripts/Tool/DrawShape/Triangle=Triangle", "/Scripts/Tool/DrawShape/Star=Star",
	"/Scripts/Tool/DrawShape/Polygon=Polygon", "/Scripts/Tool/DrawShape/Arrow=Arrow"}
local RECTANGLE, OVAL, TRIANGLE, STAR, POLYGON, ARROW = 1, 2, 3, 4, 5, 6

ZV_Tools.Options(PF_DrawShape, "PF_DrawShape", {
	{key = "shape", kind = "choice", default = RECTANGLE, label = "/Scripts/Tool/DrawShape/Shape=Shape", choices = kShapes},
	{key = "points", kind = "int", default = 5, min = 3, max = 64, label = "/Scripts/Tool/DrawShape/Points=Points"},
	{key = "inner", kind = "int", default = 50, min = 1, max = 100,
		label = "/Scripts/Tool/DrawShape/Inner=Inner radius %"},
	{key = "even", kind = "bool", default = false, label = "/Scripts/Tool/DrawShape/Even=Even"},
	{key = "fromCentre", kind = "bool", default = false, label = "/Scripts/Tool/DrawShape/FromCentre=From centre"},
})

-- The curvature that makes four evenly placed points a circle.
local kRound = 0.3905
local kSharp = 0

function PF_DrawShape:IsEnabled(si)
	return si:DrawingMesh() ~= nil
end

-- Points at `count` even turns around the middle of the box, the first at
-- its top, alternately on the outer and, with `inner`, the inner ellipse.
local function Around(cx, cy, rx, ry, count, inner)
	local points = {}
	for i = 0, count - 1 do
		local angle = math.pi / 2 + 2 * math.pi * i / count
		local f = (inner ~= nil and i % 2 == 1) and inner or 1
		points[#points + 1] = {cx + f * rx * math.cos(angle), cy + f * ry * math.sin(angle)}
	end
	return points
end

-- The points of `kind` in the box (x0, y0)-(x1, y1), in curve order.
local function Outline(kind, x0, y0, x1, y1, options)
	local cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
	local rx, ry = math.abs(x1 - x0) / 2, math.abs(y1 - y0) / 2
	local low, high = math.min(y0, y1), math.max(y0, y1)
	if kind == OVAL then
		return { {cx, y0}, {x1, cy}, {cx, y1}, {x0, cy} }
	elseif kind == TRIANGLE then
		return { {cx, high}, {math.max(x0, x1), low}, {math.min(x0, x1), low} }
	elseif kind == STAR then
		return Around(cx, cy, rx, ry, 2 * options.points, options.inner / 100)
	elseif kind == POLYGON then
		return Around(cx, cy, rx, ry, options.points, nil)
	elseif kind == ARROW then
		local head = x0 + 0.6 * (x1 - x0)
		local shaft = (y1 - y0) / 4
		return { {x0, cy - shaft}, {head, cy - shaft}, {head, y0}, {x1, cy}, {head, y1}, {head, cy + shaft},
			{x0, cy + shaft} }
	end
	return { {x0, y0}, {x1, y0}, {x1, y1}, {x0, y1} }
end

-- The shape this drag draws: Alt asks for an oval.
function PF_DrawShape:Kind(ev)
	return ev.altKey and OVAL or self.options.shape
end

-- The box corners of the drag from the press to `now`.
function PF_DrawShape:Box(si, ev)
	local start = self.start
	local now = ZV_Tools.Snapped(si, ev.drawingVec)
	local dx, dy = now.x - start.x, now.y - start.y
	if ev.shiftKey or self.options.even then
		local side = math.max(math.abs(dx), math.abs(dy))
		dx = dx < 0 and -side or side
		dy = dy < 0 and -side or side
	end
	if self.options.fromCentre then
		return start.x - dx, start.y - dy, start.x + dx, start.y + dy
	end
	return start.x, start.y, start.x + dx, start.y + dy
end

function PF_DrawShape:OnMouseDown(si, ev)
	local mesh = si:DrawingMesh()
	self.mesh = mesh
	if mesh == nil then
		return
	end
	si.document:PrepUndo(si.drawingLayer)
	si.document:SetDirty()
	mesh:SelectNone()
	self.frame = si.drawingLayerFrame
	self.first = mesh:CountPoints()
	self.start = ZV_Tools.Snapped(si, ev.drawingStartVec)
	self.kind = self:Kind(ev)
	self.count = #Outline(self.kind, 0, 0, 1, 1, self.options)
	mesh:AddLonePoint(Vec(self.start.x, self.start.y), self.frame)
	for i = 2, self.count do
		mesh:AppendPoint(Vec(self.start.x, self.start.y), self.frame)
	end
	mesh:Curve(mesh:CountCurves() - 1).fClosed = true
	self:Place(si, ev)
end

-- Moves the new points to the shape the drag spans now.
function PF_DrawShape:Place(si, ev)
	local x0, y0, x1, y1 = self:Box(si, ev)
	local points = Outline(self.kind, x0, y0, x1, y1, self.options)
	local curvature = self.kind == OVAL and kRound or kSharp
	for i = 0, self.count - 1 do
		local point = self.mesh:Point(self.first + i)
		point:SetPos(Vec(points[i + 1][1], points[i + 1][2]), self.frame)
		point:SetCurvature(curvature, self.frame)
		point.fSelected = true
	end
end

function PF_DrawShape:OnMouseMoved(si, ev)
	if self.mesh == nil then
		return
	end
	self:Place(si, ev)
	if si.view ~= nil then
		si.view:DrawMe()
	end
end

function PF_DrawShape:OnMouseUp(si, ev)
	local mesh = self.mesh
	if mesh == nil then
		return
	end
	self:Place(si, ev)
	self.mesh = nil
	local size = si:PixelToDoc(2)
	if math.abs(ev.drawingVec.x - self.start.x) < size and math.abs(ev.drawingVec.y - self.start.y) < size then
		mesh:DeleteSelectedPoints()  -- a click without a drag draws nothing
	else
		si:CreateShape(true)
	end
	si:UpdateUI()
end
