-- Pan: a drag moves the view over the document, the point under the press
-- staying under the pointer. The document is left as it is.

ScriptName = "PF_Pan"

PF_Pan = {}

ZV_Tools.Describe(PF_Pan, "Pan", "Pan", "Drag to move the view")
ZV_Tools.DescribeForBeginners(PF_Pan, "Pan",
	"Drag to move the view over the document; nothing in the document changes. Reset in the bar brings the whole frame back into view. With any other tool, hold Space and drag to pan for a moment.")

ZV_Tools.WorkspaceTool(PF_Pan, "Pan", {})

function PF_Pan:OnMouseDown(si, ev)
	if si.view ~= nil then
		si.view:PanDown(ev.pt)
	end
end

function PF_Pan:OnMouseMoved(si, ev)
	if si.view ~= nil then
		si.view:PanMoved(ev.pt)
	end
end

function PF_Pan:OnMouseUp(si, ev)
	if si.view ~= nil then
		si.view:PanMoved(ev.pt)
		si.view:PanUp(ev.pt)
	end
end
