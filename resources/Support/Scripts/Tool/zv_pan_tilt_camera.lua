-- Pan/Tilt Camera: a drag sideways turns the camera left or right, up or
-- down tilts it, a quarter degree a pixel. Keys the camera's pan and tilt at
-- the current frame.

ScriptName = "PF_PanTiltCamera"

PF_PanTiltCamera = {}

ZV_Tools.Describe(PF_PanTiltCamera, "PanTiltCamera", "Pan/Tilt Camera",
	"Drag sideways to pan the camera, up or down to tilt it")
ZV_Tools.DescribeForBeginners(PF_PanTiltCamera, "PanTiltCamera",
	"Drag left or right to turn the camera to the side, up or down to point it up or down.")

local kPerPixel = math.rad(0.25)

ZV_Tools.CameraTool(PF_PanTiltCamera, "PanTiltCamera", "fCameraPanTilt", {
	{key = "tilt", label = "/Scripts/Tool/PanTiltCamera/Tilt=Tilt", shown = math.deg, kept = math.rad},
	{key = "pan", label = "/Scripts/Tool/PanTiltCamera/Pan=Pan", shown = math.deg, kept = math.rad},
}, function(si, start, dx, dy, ev)
	return {start[1] - dy * kPerPixel, start[2] + dx * kPerPixel}
end)
