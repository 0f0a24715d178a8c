-- Add Point: a press adds a point and a drag places it. A press on a
-- segment inserts the point into it; a drag from an end point extends that
-- curve, from another point starts a curve there, from empty canvas draws a
-- new curve's first segment.
-- Released on another point, the new point welds to it (auto-weld); a curve
-- so closed is filled and outlined as the options say.

ScriptName = "PF_AddPoint"

PF_AddPoint = {}

ZV_Tools.Describe(PF_AddPoint, "AddPoint", "Add Point",
	"Click to add a point, drag to place it; start on an end point to extend its curve, on a line to insert a point")
ZV_Tools.DescribeForBeginners(PF_AddPoint, "AddPoint",
	"Click on the canvas to add a point, or drag to draw a line to a new point. Start on the end of a curve to make it longer, or on a line to add a point in the middle of it. End on another point to join them; a closed curve is filled when Auto-fill is on.")

ZV_Tools.Options(PF_AddPoint, "PF_AddPoint", {
	{key = "autoWeld", kind = "bool", default = true, label = "/Scripts/Tool/AutoWeld=Auto-weld"},
	{key = "autoFill", kind = "bool", default = false, label = "/Scripts/Tool/AutoFill=Auto-fill"},
	{key = "autoStroke", kind = "bool", default = false, label = "/Scripts/Tool/AutoStroke=Auto-stroke"},
	{key = "sharp", kind = "bool", default = false, label = "/Scripts/Tool/AddPoint/Sharp=Sharp corners"},
})

local Vec = ZV_Tools.Vec

-- How near a press must come to a point or a line, in document pixels.
local kPickPixels = 8

function PF_AddPoint:IsEnabled(si)
	return si:DrawingMesh() ~= nil
end

function PF_AddPoint:OnMouseDown(si, ev)
	local mesh = si:DrawingMesh()
	self.mesh = mesh
	if mesh == nil then
		return
	end
	local r = si:PixelToDoc(kPickPixels)
	local where = ZV_Tools.Snapped(si, ev.drawingStartVec)
	self.frame = si.drawingLayerFrame
	si.document:PrepUndo(si.drawingLayer)
	si.document:SetDirty()
	local fromID = mesh:ClosestPoint(ev.drawingStartVec, -1, -1, true)
	if fromID < 0 or (mesh:Point(fromID).fPos - ev.drawingStartVec):Mag() > r then
		fromID = mesh:ClosestPoint(ev.drawingStartVec)  -- ends first, then any point
	end
	self.point = nil
	self.moved = false
	if fromID >= 0 and (mesh:Point(fromID).fPos - ev.drawingStartVec):Mag() <= r then
		self.from = fromID  -- the new point comes with the drag
		return
	end
	self.from = nil
	local curve, segment = ZV_Tools.SegmentNear(mesh, ev.drawingStartVec, r)
	if curve ~= nil then
		local on = mesh:Curve(curve):ClosestPointOnSegment(segment, ev.drawingStartVec, false, true)
		mesh:AddPoint(on, curve, segment, self.frame, true, true)
		self:Added(mesh)
	else
		self.start = where  -- a drag draws a new curve's first segment
	end
end

-- The point just added (every way of adding puts it last) becomes the only
-- selected one.
function PF_AddPoint:Added(mesh)
	self.point = mesh:CountPoints() - 1
	mesh:SelectNone()
	local point = mesh:Point(self.point)
	point.fSelected = true
	if self.options.sharp then
		point:SetCurvature(0, self.frame)
	end
end

function PF_AddPoint:OnMouseMoved(si, ev)
	if self.mesh == nil then
		return
	end
	self:Place(si, ev)
	if si.view ~= nil then
		si.view:DrawMe()
	end
end

-- Past a small slop the drag moves the new point, adding it first when it
-- grows out of an existing point.
function PF_AddPoint:Place(si, ev)
	local size = si:PixelToDoc(2)
	local dx, dy = ev.drawingVec.x - ev.drawingStartVec.x, ev.drawingVec.y - ev.drawingStartVec.y
	if math.abs(dx) < size and math.abs(dy) < size and not self.moved then
		return
	end
	self.moved = true
	local at = ZV_Tools.Snapped(si, ev.drawingVec)
	if self.point == nil and self.from ~= nil then
		self.mesh:AddPoint(at, self.from, self.frame)
		self:Added(self.mesh)
	elseif self.point == nil then
		self.mesh:AddLonePoint(self.start, self.frame)
		self.mesh:AppendPoint(at, self.frame)
		self:Added(self.mesh)
		if self.options.sharp then
			self.mesh:Point(self.point - 1):SetCurvature(0, self.frame)
		end
	end
	self.mesh:Point(self.point):SetPos(at, self.frame)
end

function PF_AddPoint:OnMouseUp(si, ev)
	local mesh = self.mesh
	if mesh == nil then
		return
	end
	self:Place(si, ev)
	self.mesh = nil
	if self.moved and self.options.autoWeld then
		self:Weld(si, mesh)
	end
	si:UpdateUI()
end

-- Welds the new point to the point it was dropped on (not its neighbour on
-- the curve); a curve so closed gets its shape.
function PF_AddPoint:Weld(si, mesh)
	local moved = self.point
	local pos = mesh:Point(moved).fPos
	local target = mesh:ClosestPoint(pos, moved)
	if target < 0 or (mesh:Point(target).fPos - pos):Mag() > si:PixelToDoc(kPickPixels) then
		return
	end
	if mesh:ArePointsAdjacent(moved, target) then
		return  -- that would fold a segment away
	end
	if not mesh:WeldPoints(moved, target, self.frame) then
		return
	end
	local welded = target < moved and target or target - 1
	if self.options.autoFill or self.options.autoStroke then
		local point = mesh:Point(welded)
		for i = 0, point:CountCurves() - 1 do
			local c = point:Curve(i)
			if c.fClosed then
				c:SelectCurvePoints()
				local made = si:CreateShape(self.options.autoFill)
				if made >= 0 then
					mesh:Shape(made).fHasOutline = self.options.autoStroke
				end
				mesh:SelectNone()
				break
			end
		end
	end
end
