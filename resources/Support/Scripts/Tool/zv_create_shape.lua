-- Create Shape: a click makes a shape of the selected points' segments with
-- the current style; with no point selected, of the smallest closed curve
-- around the pointer. The options choose fill and outline.

ScriptName = "PF_CreateShape"

PF_CreateShape = {}

ZV_Tools.Describe(PF_CreateShape, "CreateShape", "Create Shape",
	"Click to fill the region bounded by the selected points, or the closed curve under the pointer")
ZV_Tools.DescribeForBeginners(PF_CreateShape, "CreateShape",
	"Select the points around an area with Select Points, then click here on the canvas: the area becomes a shape with the colours of the Style panel. Without selected points, a click inside a closed curve fills that curve.")

ZV_Tools.Options(PF_CreateShape, "PF_CreateShape", {
	{key = "fill", kind = "bool", default = true, label = "/Scripts/Tool/CreateShape/Fill=Fill"},
	{key = "stroke", kind = "bool", default = true, label = "/Scripts/Tool/CreateShape/Stroke=Outline"},
})

function PF_CreateShape:IsEnabled(si)
	return si:DrawingMesh() ~= nil
end

-- The closed curve of least area whose inside holds `where`, or nil.
local function ClosedCurveAround(mesh, where)
	local best, bestArea = nil, math.huge
	for c = 0, mesh:CountCurves() - 1 do
		local curve = mesh:Curve(c)
		if curve.fClosed then
			local courses = {}
			for s = 0, curve:CountSegments() - 1 do
				courses[#courses + 1] = ZV_Tools.FlattenSegment(curve, s)
			end
			if ZV_Tools.InsideEdges(courses, where) then
				local area = math.abs(ZV_Tools.LoopArea(courses))
				if area < bestArea then
					best, bestArea = curve, area
				end
			end
		end
	end
	return best
end

function PF_CreateShape:OnMouseDown(si, ev)
	local mesh = si:DrawingMesh()
	if mesh == nil or not (self.options.fill or self.options.stroke) then
		return
	end
	local curve = nil
	if #ZV_Tools.SelectedPoints(mesh) == 0 then
		curve = ClosedCurveAround(mesh, ev.drawingStartVec)
		if curve == nil then
			return
		end
	end
	si.document:PrepUndo(si.drawingLayer)
	if curve ~= nil then
		curve:SelectCurvePoints()
	end
	local made = si:CreateShape(self.options.fill)
	if curve ~= nil then
		mesh:SelectNone()
	end
	if made >= 0 then
		mesh:Shape(made).fHasOutline = self.options.stroke
		si.document:SetDirty()
	end
	si:UpdateUI()
end
