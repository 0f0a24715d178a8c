-- Rotate Workspace: a drag turns the view about its middle, as the pointer
-- turns about it; Shift snaps to eighth turns. The document is left as it is.

ScriptName = "PF_RotateWorkspace"

PF_RotateWorkspace = {}

ZV_Tools.Describe(PF_RotateWorkspace, "RotateWorkspace", "Rotate Workspace",
	"Drag to turn the view (Shift: by eighth turns)")
ZV_Tools.DescribeForBeginners(PF_RotateWorkspace, "RotateWorkspace",
	"Drag round the middle of the view to turn it, as a sheet of paper is turned to draw at a comfortable angle; hold Shift to turn by eighth turns. Nothing in the document changes. Reset in the bar sets the view upright again. With any other tool, hold Space and Ctrl and drag to turn the view for a moment.")

ZV_Tools.WorkspaceTool(PF_RotateWorkspace, "RotateWorkspace", {})

function PF_RotateWorkspace:OnMouseDown(si, ev)
	if si.view ~= nil then
		si.view:RotateDown(ev.pt)
	end
end

function PF_RotateWorkspace:OnMouseMoved(si, ev)
	if si.view ~= nil then
		si.view:RotateMoved(ev.pt)
	end
end

function PF_RotateWorkspace:OnMouseUp(si, ev)
	if si.view ~= nil then
		si.view:RotateMoved(ev.pt)
		si.view:RotateUp(ev.pt)
	end
end
