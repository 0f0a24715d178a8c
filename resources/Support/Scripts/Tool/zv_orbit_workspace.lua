-- Orbit Workspace: a drag looks at the scene from outside the camera,
-- circling it: across turns the view about the vertical, up and down tilts
-- it; with Alt (or the option) a drag up or down moves nearer or further.
-- The document is left as it is; Reset in the bar looks through the camera
-- again.

ScriptName = "PF_OrbitWorkspace"

PF_OrbitWorkspace = {}

ZV_Tools.Describe(PF_OrbitWorkspace, "OrbitWorkspace", "Orbit Workspace",
	"Drag to circle the scene in 3D (Alt: nearer or further)")
ZV_Tools.DescribeForBeginners(PF_OrbitWorkspace, "OrbitWorkspace",
	"Drag to look at the layers from the side, from above or from below, as if walking round the scene: this shows how far apart they are in depth. Hold Alt (or choose Distance in the bar) and drag up or down to come nearer or go further. Nothing in the document changes; Reset in the bar looks through the camera again. With any other tool, hold Space, Ctrl and Shift and drag to orbit for a moment.")

ZV_Tools.WorkspaceTool(PF_OrbitWorkspace, "OrbitWorkspace", {
	{key = "distance", kind = "bool", default = false, label = "/Scripts/Tool/OrbitWorkspace/Distance=Distance"},
})

-- The view's drag takes Alt from the press's modifiers; the option stands
-- in for it, for window managers that keep Alt-drags for themselves.
function PF_OrbitWorkspace:OnMouseDown(si, ev)
	if si.view ~= nil then
		si.view:OrbitDown(ev.pt, self.options.distance or ev.altKey)
	end
end

function PF_OrbitWorkspace:OnMouseMoved(si, ev)
	if si.view ~= nil then
		si.view:OrbitMoved(ev.pt)
	end
end

function PF_OrbitWorkspace:OnMouseUp(si, ev)
	if si.view ~= nil then
		si.view:OrbitMoved(ev.pt)
		si.view:OrbitUp(ev.pt)
	end
end
