-- Stroke Exposure: a drag along a curve sets how much of it shows at the
-- current frame: from its start up to the point of the curve nearest the
-- pointer. Keyed over frames, the stroke draws itself on.

ScriptName = "PF_StrokeExposure"

PF_StrokeExposure = {}

ZV_Tools.Describe(PF_StrokeExposure, "StrokeExposure", "Stroke Exposure",
	"Drag along a curve to show it up to the pointer at this frame")
ZV_Tools.DescribeForBeginners(PF_StrokeExposure, "StrokeExposure",
	"Press on a curve and drag along it: the curve shows only from its start to the pointer at the current frame. Do this at several frames to make the line draw itself.")

-- How near a press must come to a curve, in document pixels.
local kPickPixels = 8

function PF_StrokeExposure:IsEnabled(si)
	return si:DrawingMesh() ~= nil
end

-- The fraction of the curve's length at its point nearest `where`.
local function FractionAt(curve, where)
	local best, fraction = math.huge, 0
	for s = 0, curve:CountSegments() - 1 do
		local from, to = curve:GetSegmentRange(s, 0, 0)
		local points = ZV_Tools.FlattenSegment(curve, s)
		for i, p in ipairs(points) do
			local d = math.sqrt((p[1] - where.x) ^ 2 + (p[2] - where.y) ^ 2)
			if d < best then
				best = d
				fraction = from + (to - from) * (i - 1) / (#points - 1)
			end
		end
	end
	return fraction
end

function PF_StrokeExposure:OnMouseDown(si, ev)
	local mesh = si:DrawingMesh()
	self.curve = nil
	if mesh == nil then
		return
	end
	local c = ZV_Tools.SegmentNear(mesh, ev.drawingStartVec, si:PixelToDoc(kPickPixels))
	if c == nil then
		return
	end
	si.document:PrepUndo(si.drawingLayer)
	self.curve = mesh:Curve(c)
	self:Expose(si, ev)
end

function PF_StrokeExposure:Expose(si, ev)
	self.curve.fEndPercent:SetValue(si.drawingLayerFrame, FractionAt(self.curve, ev.drawingVec))
end

function PF_StrokeExposure:OnMouseMoved(si, ev)
	if self.curve == nil then
		return
	end
	self:Expose(si, ev)
	if si.view ~= nil then
		si.view:DrawMe()
	end
end

function PF_StrokeExposure:OnMouseUp(si, ev)
	if self.curve == nil then
		return
	end
	self:Expose(si, ev)
	self.curve = nil
	si.document:SetDirty()
	si:UpdateUI()
end
