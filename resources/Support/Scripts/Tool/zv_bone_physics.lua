-- Bone Physics: a click on a bone selects it; the bar sets the selected
-- bones' dynamics: whether they swing of their own accord after their parents
-- move, whether wind moves them, and their torque, spring and damping forces.

ScriptName = "PF_BonePhysics"

PF_BonePhysics = {}

ZV_Tools.Describe(PF_BonePhysics, "BonePhysics", "Bone Physics",
	"Click a bone to select it, then set its dynamics in the bar")
ZV_Tools.DescribeForBeginners(PF_BonePhysics, "BonePhysics",
	"Click a bone, then turn on Dynamics in the bar above the canvas: the bone then swings along when the bones it hangs from move. Torque, spring and damping set how it swings.")

ZV_Tools.Options(PF_BonePhysics, "PF_BonePhysics", {
	{key = "dynamics", kind = "bool", transient = true, label = "/Scripts/Tool/BonePhysics/Dynamics=Dynamics"},
	{key = "wind", kind = "bool", transient = true, label = "/Scripts/Tool/BonePhysics/Wind=Wind"},
	{key = "torque", kind = "float", transient = true, label = "/Scripts/Tool/BonePhysics/Torque=Torque"},
	{key = "spring", kind = "float", transient = true, label = "/Scripts/Tool/BonePhysics/Spring=Spring"},
	{key = "damping", kind = "float", transient = true, label = "/Scripts/Tool/BonePhysics/Damping=Damping"},
})

-- How near a click must come to a bone, in document pixels.
local kPickPixels = 12

-- The bone fields behind the number fields.
local kForces = {torque = "fTorqueForce", spring = "fSpringForce", damping = "fDampingForce"}

function PF_BonePhysics:IsEnabled(si)
	return ZV_Tools.SkeletonOf(si) ~= nil
end

function PF_BonePhysics:OnMouseDown(si, ev)
	local skeleton, id = ZV_Tools.BoneUnder(si, ev.startVec, kPickPixels)
	if skeleton == nil then
		return
	end
	if not ev.shiftKey then
		skeleton:SelectNone()
	end
	if id >= 0 then
		skeleton:Bone(id).fSelected = true
	end
	si:UpdateUI()
end

function PF_BonePhysics:OnMouseMoved(si, ev)
end

function PF_BonePhysics:OnMouseUp(si, ev)
end

function PF_BonePhysics:TransientValue(si, key)
	local skeleton = ZV_Tools.SkeletonOf(si)
	local id = skeleton ~= nil and skeleton:SelectedBoneID() or -1
	if id < 0 then
		return (key == "dynamics" or key == "wind") and false or 0
	end
	local bone = skeleton:Bone(id)
	if key == "dynamics" then
		return bone.fBoneDynamics:GetValue(0)
	elseif key == "wind" then
		return bone.fWindDynamics
	end
	return bone[kForces[key]]
end

-- An entry applies to every selected bone, as one undo step.
function PF_BonePhysics:ApplyOption(si, key, value)
	local skeleton = ZV_Tools.SkeletonOf(si)
	if skeleton == nil or skeleton:SelectedBoneID() < 0 or si:CheckIfLocked(si.layer, true) then
		return
	end
	si.document:PrepUndo(nil)
	for id = 0, skeleton:CountBones() - 1 do
		local bone = skeleton:Bone(id)
		if bone.fSelected then
			if key == "dynamics" then
				bone.fBoneDynamics:SetValue(0, value and true or false)
			elseif key == "wind" then
				bone.fWindDynamics = value and true or false
			else
				bone[kForces[key]] = math.max(0, value)
			end
		end
	end
	si.document:SetDirty()
	si:UpdateUI()
end
