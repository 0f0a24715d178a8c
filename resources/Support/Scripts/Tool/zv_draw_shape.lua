-- Draw Shape: a drag draws a filled, outlined rectangle on the current vector
-- layer; with Alt an oval, with Shift a square or a circle.

ScriptName = "PF_DrawShape"

PF_DrawShape = {}

ZV_Tools.Describe(PF_DrawShape, "DrawShape", "Draw Shape",
	"Drag to draw a filled rectangle (hold Alt for an oval, Shift for a square or a circle)")

local Vec = ZV_Tools.Vec

-- The curvature that makes four evenly placed points a circle.
local kRound = 0.3905
local kSharp = 0

function PF_DrawShape:IsEnabled(si)
	return si:DrawingMesh() ~= nil
end

-- The four corners (or, for an oval, the four side middles) of the box from
-- the press to the pointer, in curve order.
local function Outline(start, now, oval, square)
	local dx, dy = now.x - start.x, now.y - start.y
	if square then
		local side = math.max(math.abs(dx), math.abs(dy))
		dx = dx < 0 and -side or side
		dy = dy < 0 and -side or side
	end
	local x0, y0, x1, y1 = start.x, start.y, start.x + dx, start.y + dy
	if not oval then
		return { {x0, y0}, {x1, y0}, {x1, y1}, {x0, y1} }
	end
	local cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
	return { {cx, y0}, {x1, cy}, {cx, y1}, {x0, cy} }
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
	self.start = Vec(ev.drawingStartVec.x, ev.drawingStartVec.y)
	mesh:AddLonePoint(Vec(self.start.x, self.start.y), self.frame)
	for i = 2, 4 do
		mesh:AppendPoint(Vec(self.start.x, self.start.y), self.frame)
	end
	mesh:Curve(mesh:CountCurves() - 1).fClosed = true
	self:Place(ev)
end

-- Moves the new points to the box the drag spans now.
function PF_DrawShape:Place(ev)
	local corners = Outline(self.start, ev.drawingVec, ev.altKey, ev.shiftKey)
	local curvature = ev.altKey and kRound or kSharp
	for i = 0, 3 do
		local point = self.mesh:Point(self.first + i)
		point:SetPos(Vec(corners[i + 1][1], corners[i + 1][2]), self.frame)
		point:SetCurvature(curvature, self.frame)
		point.fSelected = true
	end
end

function PF_DrawShape:OnMouseMoved(si, ev)
	if self.mesh == nil then
		return
	end
	self:Place(ev)
	if si.view ~= nil then
		si.view:DrawMe()
	end
end

function PF_DrawShape:OnMouseUp(si, ev)
	local mesh = self.mesh
	if mesh == nil then
		return
	end
	self:Place(ev)
	self.mesh = nil
	local size = si:PixelToDoc(2)
	if math.abs(ev.drawingVec.x - self.start.x) < size and math.abs(ev.drawingVec.y - self.start.y) < size then
		mesh:DeleteSelectedPoints()  -- a click without a drag draws nothing
	else
		si:CreateShape(true)
	end
	si:UpdateUI()
end
