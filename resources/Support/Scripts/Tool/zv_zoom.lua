-- Zoom: a click zooms the view in about the pointer, with Alt (or the Zoom
-- out option) out; a drag zooms onto the box it spans. The document is left
-- as it is.

ScriptName = "PF_Zoom"

PF_Zoom = {}

ZV_Tools.Describe(PF_Zoom, "Zoom", "Zoom",
	"Click to zoom in (Alt: out), drag a box to zoom onto it")
ZV_Tools.DescribeForBeginners(PF_Zoom, "Zoom",
	"Click to look closer at a place, hold Alt (or choose Zoom out in the bar) to look from further away, or drag a box round what should fill the view. Reset in the bar brings the whole frame back into view. With any other tool, hold Space and Shift and drag sideways to zoom for a moment.")

ZV_Tools.WorkspaceTool(PF_Zoom, "Zoom", {
	{key = "out", kind = "bool", default = false, label = "/Scripts/Tool/Zoom/Out=Zoom out"},
})

-- A click zooms by this factor.
local kClickFactor = 2
-- A drag shorter than this, in view pixels, is a click.
local kClickPixels = 4

function PF_Zoom:OnMouseDown(si, ev)
	self.start = {ev.pt.x, ev.pt.y}
	self.box = nil
end

-- Whether the pointer left the press far enough for a box.
function PF_Zoom:IsBox(ev)
	return math.abs(ev.pt.x - self.start[1]) > kClickPixels or math.abs(ev.pt.y - self.start[2]) > kClickPixels
end

function PF_Zoom:OnMouseMoved(si, ev)
	if self.start == nil then
		return
	end
	self.box = self:IsBox(ev) and {ZV_Tools.Vec(ev.startVec.x, ev.startVec.y), ZV_Tools.Vec(ev.vec.x, ev.vec.y)} or nil
	if si.view ~= nil then
		si.view:DrawMe()
	end
end

function PF_Zoom:OnMouseUp(si, ev)
	if self.start == nil or si.view == nil then
		self.start = nil
		return
	end
	if self:IsBox(ev) then
		si.view:ZoomToBox(ev.startPt, ev.pt)
	else
		local out = self.options.out ~= ev.altKey
		si.view:ZoomAt(ev.pt, out and 1 / kClickFactor or kClickFactor)
	end
	self.start, self.box = nil, nil
end

function PF_Zoom:DrawMe(si, view)
	if self.box ~= nil then
		ZV_Tools.DrawBox(view, self.box[1], self.box[2])
	end
end
