-- Freehand: a drag draws a stroke, which becomes a curve through as few
-- points as keep every point of the stroke within the tolerance of it. A
-- stroke that ends near its start (or with "Close") closes; it is filled and
-- outlined as the options say, and with "Variable width" the pen's pressure
-- sets the line's width at each point.

ScriptName = "PF_Freehand"

PF_Freehand = {}

ZV_Tools.Describe(PF_Freehand, "Freehand", "Freehand",
	"Drag to draw a curve freely; end near the start to close it")
ZV_Tools.DescribeForBeginners(PF_Freehand, "Freehand",
	"Drag on the canvas to draw as with a pen. Your stroke becomes a smooth curve; a larger tolerance gives fewer points. End the stroke where it began to make a closed shape, which is filled when Auto-fill is on. With a pen tablet and Variable width on, pressing harder draws a wider line.")

local Vec = ZV_Tools.Vec

ZV_Tools.Options(PF_Freehand, "PF_Freehand", {
	{key = "tolerance", kind = "float", default = 3, min = 0.25, max = 50,
		label = "/Scripts/Tool/Freehand/Tolerance=Tolerance (pixels)"},
	{key = "autoFill", kind = "bool", default = true, label = "/Scripts/Tool/AutoFill=Auto-fill"},
	{key = "autoStroke", kind = "bool", default = true, label = "/Scripts/Tool/AutoStroke=Auto-stroke"},
	{key = "variableWidth", kind = "bool", default = false, label = "/Scripts/Tool/Freehand/VariableWidth=Variable width"},
	{key = "close", kind = "bool", default = false, label = "/Scripts/Tool/Freehand/Close=Close"},
})

-- Input points closer than this to the last one are left out, in document pixels.
local kMinStep = 0.5
-- A stroke ending this near its start closes, in document pixels.
local kClosePixels = 10

function PF_Freehand:IsEnabled(si)
	return si:DrawingMesh() ~= nil
end

function PF_Freehand:OnMouseDown(si, ev)
	self.mesh = si:DrawingMesh()
	if self.mesh == nil then
		return
	end
	local at = ev.drawingStartVec
	self.stroke = {{at.x, at.y, ev.penPressure}}
end

function PF_Freehand:OnMouseMoved(si, ev)
	if self.mesh == nil then
		return
	end
	self:Take(si, ev)
	if si.view ~= nil then
		si.view:DrawMe()
	end
end

function PF_Freehand:Take(si, ev)
	local at = ev.drawingVec
	local last = self.stroke[#self.stroke]
	if math.sqrt((at.x - last[1]) ^ 2 + (at.y - last[2]) ^ 2) >= si:PixelToDoc(kMinStep) then
		self.stroke[#self.stroke + 1] = {at.x, at.y, ev.penPressure}
	end
end

function PF_Freehand:OnMouseUp(si, ev)
	local mesh = self.mesh
	if mesh == nil then
		return
	end
	self:Take(si, ev)
	self.mesh = nil
	if #self.stroke < 2 then
		return  -- a click draws nothing
	end
	si.document:PrepUndo(si.drawingLayer)
	self:Build(si, mesh)
	si.document:SetDirty()
	si:UpdateUI()
end

-- The indices of the stroke points the Douglas-Peucker reduction keeps
-- between `first` and `last` (both kept), into `kept`.
local function Reduce(stroke, first, last, tolerance, kept)
	local a = {x = stroke[first][1], y = stroke[first][2]}
	local b = {x = stroke[last][1], y = stroke[last][2]}
	local worst, at = -1, nil
	for i = first + 1, last - 1 do
		local d = ZV_Tools.DistanceToSegment({x = stroke[i][1], y = stroke[i][2]}, a, b)
		if d > worst then
			worst, at = d, i
		end
	end
	if at ~= nil and worst > tolerance then
		Reduce(stroke, first, at, tolerance, kept)
		kept[#kept + 1] = at
		Reduce(stroke, at, last, tolerance, kept)
	end
end

-- Adds a curve through the kept stroke points; the id of its first point.
function PF_Freehand:AddCurve(si, mesh, kept, closed)
	local frame = si.drawingLayerFrame
	local first = mesh:CountPoints()
	for n, i in ipairs(kept) do
		local at = Vec(self.stroke[i][1], self.stroke[i][2])
		if n == 1 then
			mesh:AddLonePoint(at, frame)
		else
			mesh:AppendPoint(at, frame)
		end
	end
	mesh:Curve(mesh:CountCurves() - 1).fClosed = closed
	return first
end

-- The stroke points that lie further than `tolerance` from the segment of
-- the curve they were drawn along, the worst one of each segment.
function PF_Freehand:Strays(curve, kept, closed, tolerance)
	local strays = {}
	local n = #self.stroke
	for s = 1, curve:CountSegments() do
		local from = kept[s]
		local to = s < #kept and kept[s + 1] or n + 1
		local edges = {ZV_Tools.FlattenSegment(curve, s - 1)}
		local worst, at = tolerance, nil
		for i = from + 1, to - 1 do
			local d = ZV_Tools.DistanceToEdges(edges, {x = self.stroke[i][1], y = self.stroke[i][2]})
			if d > worst then
				worst, at = d, i
			end
		end
		if at ~= nil then
			strays[#strays + 1] = at
		end
	end
	return strays
end

-- The stroke as a curve within the tolerance: the reduction gives the
-- points; where the smooth curve strays from the stroke, the worst stroke
-- point joins them and the curve is made again.
function PF_Freehand:Build(si, mesh)
	local stroke = self.stroke
	local tolerance = si:PixelToDoc(self.options.tolerance)
	local n = #stroke
	local endGap = math.sqrt((stroke[n][1] - stroke[1][1]) ^ 2 + (stroke[n][2] - stroke[1][2]) ^ 2)
	local closed = n > 2 and (self.options.close or endGap <= si:PixelToDoc(kClosePixels))
	local kept = {1}
	Reduce(stroke, 1, n, tolerance / 2, kept)
	kept[#kept + 1] = n
	if closed and endGap <= tolerance then
		table.remove(kept)  -- the end is the start
	end
	mesh:SelectNone()
	local first
	for _ = 1, n do
		first = self:AddCurve(si, mesh, kept, closed)
		local strays = self:Strays(mesh:Curve(mesh:CountCurves() - 1), kept, closed, tolerance)
		if #strays == 0 then
			break
		end
		-- A curve left with one point goes, and its last point with it, as a
		-- stray: count down from whatever the mesh still holds.
		while mesh:CountPoints() > first do
			mesh:DeletePoint(mesh:CountPoints() - 1, false)
		end
		for _, i in ipairs(strays) do
			kept[#kept + 1] = i
		end
		table.sort(kept)
	end
	self:Finish(si, mesh, kept, first, closed)
end

-- Widths from the pressure, the new points selected and the shape the
-- options ask for.
function PF_Freehand:Finish(si, mesh, kept, first, closed)
	for n, i in ipairs(kept) do
		local point = mesh:Point(first + n - 1)
		if self.options.variableWidth then
			point.fWidth:SetValue(si.drawingLayerFrame, math.max(0, self.stroke[i][3]))
		end
		point.fSelected = true
	end
	local fill = closed and self.options.autoFill
	if fill or self.options.autoStroke then
		local id = si:CreateShape(fill)
		local shape = id >= 0 and mesh:Shape(id) or nil
		if shape ~= nil then
			shape.fHasOutline = self.options.autoStroke
		end
	end
end

-- The stroke under way.
function PF_Freehand:DrawMe(si, view)
	if self.mesh == nil or self.stroke == nil then
		return
	end
	local g = view:Graphics()
	if g == nil then
		return
	end
	g:SetColor(PF.ColorOps:RgbColor(64, 128, 255, 255))
	for i = 1, #self.stroke - 1 do
		local a, b = self.stroke[i], self.stroke[i + 1]
		g:DrawLine(a[1], a[2], b[1], b[2])
	end
end
