-- Roll Camera: a drag sideways rolls the camera about its line of sight, a
-- degree a pixel (Shift: in steps of 15 degrees). Keys the camera's roll at
-- the current frame.

ScriptName = "PF_RollCamera"

PF_RollCamera = {}

ZV_Tools.Describe(PF_RollCamera, "RollCamera", "Roll Camera",
	"Drag sideways to roll the camera (Shift: 15 degree steps)")
ZV_Tools.DescribeForBeginners(PF_RollCamera, "RollCamera",
	"Drag left or right to tilt the picture around its middle. Hold Shift to turn in steps of 15 degrees.")

local kStep = math.rad(15)

ZV_Tools.CameraTool(PF_RollCamera, "RollCamera", "fCameraRoll", {
	{key = "angle", label = "/Scripts/Tool/RollCamera/Angle=Angle", shown = math.deg, kept = math.rad},
}, function(si, start, dx, dy, ev)
	local turn = math.rad(dx)
	if ev.shiftKey then
		turn = math.floor(turn / kStep + 0.5) * kStep
	end
	return {start[1] + turn}
end)
