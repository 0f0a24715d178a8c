-- Curvature: a drag to the right makes the points under the press (or, on
-- empty canvas, the selected points) smoother, to the left sharper, keyed at
-- the current frame.

ScriptName = "PF_Curvature"

PF_Curvature = {}

ZV_Tools.Describe(PF_Curvature, "Curvature", "Curvature",
	"Drag right on a point to round it, left to sharpen it (on empty canvas: the selected points)")
ZV_Tools.DescribeForBeginners(PF_Curvature, "Curvature",
	"Press on a point and drag to the right to make the curve round there, or to the left to make a sharp corner. Press on empty canvas to change all the selected points at once.")

-- How near a press must come to a point, in document pixels.
local kPickPixels = 8
-- The change of curvature per pixel of horizontal drag.
local kPerPixel = 0.004
local kMaxCurvature = 1

function PF_Curvature:IsEnabled(si)
	return si:DrawingMesh() ~= nil
end

-- The point's curvature at `frame` on its first curve.
local function CurvatureOf(point, frame)
	local curve, position = point:Curve(0, 0)
	return curve ~= nil and curve:GetCurvature(position, frame) or 0
end

function PF_Curvature:OnMouseDown(si, ev)
	local mesh = si:DrawingMesh()
	self.mesh = mesh
	if mesh == nil then
		return
	end
	local ids = ZV_Tools.PointsNearOrSelected(mesh, ev.drawingStartVec, si:PixelToDoc(kPickPixels))
	self.points = {}
	for _, id in ipairs(ids) do
		if mesh:Point(id):CountCurves() > 0 then
			self.points[#self.points + 1] = {id = id, start = CurvatureOf(mesh:Point(id), si.drawingLayerFrame)}
		end
	end
	if #self.points == 0 then
		self.mesh = nil
		return
	end
	si.document:PrepUndo(si.drawingLayer)
end

function PF_Curvature:OnMouseMoved(si, ev)
	if self.mesh == nil then
		return
	end
	local pixels = si:DocToPixel(ev.drawingVec.x - ev.drawingStartVec.x)
	for _, entry in ipairs(self.points) do
		local value = math.max(0, math.min(kMaxCurvature, entry.start + pixels * kPerPixel))
		self.mesh:Point(entry.id):SetCurvature(value, si.drawingLayerFrame)
	end
	if si.view ~= nil then
		si.view:DrawMe()
	end
end

function PF_Curvature:OnMouseUp(si, ev)
	if self.mesh == nil then
		return
	end
	self:OnMouseMoved(si, ev)
	self.mesh = nil
	si.document:SetDirty()
	si:UpdateUI()
end
