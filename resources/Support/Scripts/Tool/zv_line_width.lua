-- Line Width: a drag to the right widens the outline at the points under the
-- press (or, on empty canvas, at the selected points), to the left narrows
-- it, keyed at the current frame.

ScriptName = "PF_LineWidth"

PF_LineWidth = {}

ZV_Tools.Describe(PF_LineWidth, "LineWidth", "Line Width",
	"Drag right on a point to widen the line there, left to narrow it")
ZV_Tools.DescribeForBeginners(PF_LineWidth, "LineWidth",
	"Press on a point and drag to the right to make the outline wider there, or to the left to make it thinner. Press on empty canvas to change all the selected points.")

ZV_Tools.Options(PF_LineWidth, "PF_LineWidth", {
	{key = "radius", kind = "int", default = 8, min = 1, max = 200,
		label = "/Scripts/Tool/LineWidth/Radius=Reach (pixels)"},
})

-- The change of the width factor per pixel of horizontal drag.
local kPerPixel = 0.01
local kMaxWidth = 20

function PF_LineWidth:IsEnabled(si)
	return si:DrawingMesh() ~= nil
end

function PF_LineWidth:OnMouseDown(si, ev)
	local mesh = si:DrawingMesh()
	self.mesh = mesh
	if mesh == nil then
		return
	end
	local ids = ZV_Tools.PointsNearOrSelected(mesh, ev.drawingStartVec, si:PixelToDoc(self.options.radius))
	if #ids == 0 then
		self.mesh = nil
		return
	end
	self.points = {}
	for _, id in ipairs(ids) do
		self.points[#self.points + 1] = {id = id, start = mesh:Point(id).fWidth:GetValue(si.drawingLayerFrame)}
	end
	si.document:PrepUndo(si.drawingLayer)
end

function PF_LineWidth:OnMouseMoved(si, ev)
	if self.mesh == nil then
		return
	end
	local pixels = si:DocToPixel(ev.drawingVec.x - ev.drawingStartVec.x)
	for _, entry in ipairs(self.points) do
		local value = math.max(0, math.min(kMaxWidth, entry.start + pixels * kPerPixel))
		self.mesh:Point(entry.id).fWidth:SetValue(si.drawingLayerFrame, value)
	end
	if si.view ~= nil then
		si.view:DrawMe()
	end
end

function PF_LineWidth:OnMouseUp(si, ev)
	if self.mesh == nil then
		return
	end
	self:OnMouseMoved(si, ev)
	self.mesh = nil
	si.document:SetDirty()
	si:UpdateUI()
end
