-- Hide Edge: a click hides the segment under the pointer, or shows it again;
-- hidden segments draw no outline, shapes stay filled.

ScriptName = "PF_HideEdge"

PF_HideEdge = {}

ZV_Tools.Describe(PF_HideEdge, "HideEdge", "Hide Edge",
	"Click a line to hide its outline, click again to show it")
ZV_Tools.DescribeForBeginners(PF_HideEdge, "HideEdge",
	"Click a line to hide its outline; the fill stays. Click the same place again to show it.")

-- How near a click must come to a segment, in document pixels.
local kPickPixels = 6

function PF_HideEdge:IsEnabled(si)
	return si:DrawingMesh() ~= nil
end

function PF_HideEdge:OnMouseDown(si, ev)
	local mesh = si:DrawingMesh()
	if mesh == nil then
		return
	end
	local c, segment = ZV_Tools.SegmentNear(mesh, ev.drawingStartVec, si:PixelToDoc(kPickPixels))
	if c == nil then
		return
	end
	si.document:PrepUndo(si.drawingLayer)
	local curve = mesh:Curve(c)
	curve:SetSegmentOn(segment, not curve:IsSegmentOn(segment))
	si.document:SetDirty()
	si:UpdateUI()
end
