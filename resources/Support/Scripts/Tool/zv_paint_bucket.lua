-- Paint Bucket: a click fills the smallest closed region of the drawing
-- around the pointer with the current style, as a new shape made of the
-- edges that bound it (closed curves inside it stay holes); a click on a
-- shape gives it the current style. The
-- option chooses whether the fill, the outline or both are painted.

ScriptName = "PF_PaintBucket"

PF_PaintBucket = {}

ZV_Tools.Describe(PF_PaintBucket, "PaintBucket", "Paint Bucket",
	"Click inside closed lines to fill the region, or on a shape to give it the current style")
ZV_Tools.DescribeForBeginners(PF_PaintBucket, "PaintBucket",
	"Click inside an area closed by lines to fill it with the colours of the Style panel. Click on a shape that is already filled to give it those colours. Choose in the bar whether the fill, the outline or both are painted.")

local kPaint = {"/Scripts/Tool/PaintBucket/Fill=Fill", "/Scripts/Tool/PaintBucket/Stroke=Outline",
	"/Scripts/Tool/PaintBucket/Both=Fill and outline"}
local FILL, STROKE, BOTH = 1, 2, 3

ZV_Tools.Options(PF_PaintBucket, "PF_PaintBucket", {
	{key = "paint", kind = "choice", default = FILL, label = "/Scripts/Tool/PaintBucket/Paint=Paint", choices = kPaint},
})

function PF_PaintBucket:IsEnabled(si)
	return si:DrawingMesh() ~= nil
end

-- The curves a shape's edges run along.
local function CurvesOf(shape)
	local curves = {}
	for e = 0, shape:CountEdges() - 1 do
		local curveID = shape:GetEdge(e, 0, 0)
		curves[curveID] = true
	end
	return curves
end

-- Whether one of the shape's edges runs along one of `curves`.
local function RunsAlong(shape, curves)
	for e = 0, shape:CountEdges() - 1 do
		if curves[shape:GetEdge(e, 0, 0)] then
			return true
		end
	end
	return false
end

-- The lowest outlined shape below `id` that runs along one of `curves`, or `id`.
local function LowestOutlineAlong(mesh, id, curves)
	for other = 0, id - 1 do
		local shape = mesh:Shape(other)
		if shape.fHasOutline and RunsAlong(shape, curves) then
			return other
		end
	end
	return id
end

-- A fill without an outline of its own goes under the lowest outlined shape
-- that runs along one of its curves, as a fill lies under its strokes.
local function PutUnderItsOutlines(mesh, id)
	local lowest = LowestOutlineAlong(mesh, id, CurvesOf(mesh:Shape(id)))
	for at = id, lowest + 1, -1 do
		mesh:LowerShape(at)
	end
end

function PF_PaintBucket:OnMouseDown(si, ev)
	local mesh = si:DrawingMesh()
	if mesh == nil then
		return
	end
	local where = ev.drawingStartVec
	local paint = self.options.paint
	local id = ZV_Tools.ShapeAt(mesh, where, 0)
	if id >= 0 and mesh:Shape(id).fHasFill then
		si.document:PrepUndo(si.drawingLayer)
		self:Restyle(si, mesh:Shape(id), paint)
	else
		local loop, courses = ZV_Tools.RegionAround(mesh, where)
		if loop == nil then
			return
		end
		si.document:PrepUndo(si.drawingLayer)
		mesh:SelectNone()
		for _, pointID in ipairs(loop) do
			mesh:Point(pointID).fSelected = true
		end
		for _, pointID in ipairs(ZV_Tools.HolesIn(mesh, loop, courses, where)) do
			mesh:Point(pointID).fSelected = true
		end
		local made = si:CreateShape(paint ~= STROKE)
		mesh:SelectNone()
		if made < 0 then
			return
		end
		local shape = mesh:Shape(made)
		shape.fHasOutline = paint ~= FILL
		shape.fSelected = false
		if paint == FILL then
			PutUnderItsOutlines(mesh, made)
		end
	end
	si.document:SetDirty()
	si:UpdateUI()
end

-- The current style's colours and width onto the shape, for the parts the
-- option names.
function PF_PaintBucket:Restyle(si, shape, paint)
	local style = si:NewShapeProperties()
	if style ~= nil then
		shape:CopyStyleProperties(style, paint == STROKE, paint == FILL)
	end
	if paint ~= FILL then
		shape.fHasOutline = true
	end
end
