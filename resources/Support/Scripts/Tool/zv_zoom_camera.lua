-- Zoom Camera: a drag up zooms the camera in, a drag down zooms it out, by
-- a factor of two every 100 pixels. Keys the camera's zoom at the current
-- frame.

ScriptName = "PF_ZoomCamera"

PF_ZoomCamera = {}

ZV_Tools.Describe(PF_ZoomCamera, "ZoomCamera", "Zoom Camera",
	"Drag up to zoom the camera in, down to zoom it out")
ZV_Tools.DescribeForBeginners(PF_ZoomCamera, "ZoomCamera",
	"Drag up to zoom the camera in (the scene grows), down to zoom it out.")

-- The camera's widest view is 160 degrees: no zoom below 60 / 160.
local kLeastZoom = 0.375

ZV_Tools.CameraTool(PF_ZoomCamera, "ZoomCamera", "fCameraZoom", {
	{key = "zoom", label = "/Scripts/Tool/ZoomCamera/Zoom=Zoom"},
}, function(si, start, dx, dy, ev)
	return {math.max(kLeastZoom, start[1] * 2 ^ (-dy / 100))}
end)
