-- Track Camera: a drag moves the camera across the scene, which follows the
-- pointer; with Alt (or Ctrl) an up or down drag moves it nearer or further.
-- Keys the camera's track at the current frame.

ScriptName = "PF_TrackCamera"

PF_TrackCamera = {}

ZV_Tools.Describe(PF_TrackCamera, "TrackCamera", "Track Camera",
	"Drag to move the camera (Alt or Ctrl: nearer or further)")
ZV_Tools.DescribeForBeginners(PF_TrackCamera, "TrackCamera",
	"Drag to move the camera: the scene follows the pointer. Hold Alt or Ctrl and drag up or down to bring the camera nearer or take it further away.")

ZV_Tools.CameraTool(PF_TrackCamera, "TrackCamera", "fCameraTrack", {
	{key = "x", label = "/Scripts/Tool/TrackCamera/X=X"},
	{key = "y", label = "/Scripts/Tool/TrackCamera/Y=Y"},
	{key = "z", label = "/Scripts/Tool/TrackCamera/Z=Z"},
}, function(si, start, dx, dy, ev)
	-- The frame is two units high.
	local unit = si:PixelToDoc(2)
	if ev.altKey or ev.ctrlKey then
		return {start[1], start[2], start[3] + dy * unit}
	end
	return {start[1] - dx * unit, start[2] + dy * unit, start[3]}
end)
