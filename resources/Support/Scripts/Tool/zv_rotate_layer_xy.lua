-- Rotate Layer XY: a drag turns the current layer in depth about its origin,
-- sideways about its Y axis and up or down about its X axis, a degree a
-- pixel (Shift: steps of 15 degrees). Keys the X and Y rotation channels at
-- the current frame; the bar takes both angles in degrees.

ScriptName = "PF_RotateLayerXY"

PF_RotateLayerXY = {}

ZV_Tools.Describe(PF_RotateLayerXY, "RotateLayerXY", "Rotate Layer XY",
	"Drag sideways to turn the layer about its Y axis, up or down about its X axis")
ZV_Tools.DescribeForBeginners(PF_RotateLayerXY, "RotateLayerXY",
	"Drag left or right to turn the layer like a door, up or down to tip it forwards or back. Hold Shift to turn in steps of 15 degrees.")

ZV_Tools.Options(PF_RotateLayerXY, "PF_RotateLayerXY", {
	{key = "x", kind = "float", transient = true, label = "/Scripts/Tool/RotateLayerXY/X=X Angle"},
	{key = "y", kind = "float", transient = true, label = "/Scripts/Tool/RotateLayerXY/Y=Y Angle"},
})

local kStep = math.rad(15)

function PF_RotateLayerXY:IsEnabled(si)
	return si.layer ~= nil
end

function PF_RotateLayerXY:IsRelevant(si)
	return true
end

function PF_RotateLayerXY:OnMouseDown(si, ev)
	self.start = nil
	if si.layer == nil or si:CheckIfLocked(si.layer, true) then
		return
	end
	self.start = {si.layer.fRotationX:GetValue(si.frame), si.layer.fRotationY:GetValue(si.frame)}
	self.startPt = {ev.pt.x, ev.pt.y}
	si.document:PrepUndo(si.layer)
end

local function Turn(degrees, constrain)
	local turn = math.rad(degrees)
	if constrain then
		turn = math.floor(turn / kStep + 0.5) * kStep
	end
	return turn
end

function PF_RotateLayerXY:OnMouseMoved(si, ev)
	if self.start == nil then
		return
	end
	local dx, dy = ev.pt.x - self.startPt[1], ev.pt.y - self.startPt[2]
	si.layer.fRotationX:SetValue(si.frame, self.start[1] + Turn(dy, ev.shiftKey))
	si.layer.fRotationY:SetValue(si.frame, self.start[2] + Turn(dx, ev.shiftKey))
	si.document:SetDirty()
	if si.view ~= nil then
		si.view:DrawMe()
	end
end

function PF_RotateLayerXY:OnMouseUp(si, ev)
	if self.start ~= nil then
		self:OnMouseMoved(si, ev)
		self.start = nil
		si:UpdateUI()
	end
end

function PF_RotateLayerXY:TransientValue(si, key)
	if si.layer == nil then
		return 0
	end
	local channel = key == "x" and si.layer.fRotationX or si.layer.fRotationY
	return math.deg(channel:GetValue(si.frame))
end

function PF_RotateLayerXY:ApplyOption(si, key, value)
	if si.layer == nil or si:CheckIfLocked(si.layer, true) then
		return
	end
	si.document:PrepUndo(si.layer)
	local channel = key == "x" and si.layer.fRotationX or si.layer.fRotationY
	channel:SetValue(si.frame, math.rad(value))
	si.document:SetDirty()
	si:UpdateUI()
end
