-- Select Bone: a click on a bone selects it, Shift adds it to the selected
-- bones or takes it away, a click away from every bone selects none. The bar
-- shows the selected bone's name and its angle at the current frame; an entry
-- there renames or turns it (keyed at the current frame).

ScriptName = "PF_SelectBone"

PF_SelectBone = {}

ZV_Tools.Describe(PF_SelectBone, "SelectBone", "Select Bone",
	"Click a bone to select it (Shift to add); its name and angle are in the bar")
ZV_Tools.DescribeForBeginners(PF_SelectBone, "SelectBone",
	"Click a bone to select it; hold Shift to select more bones. The bar above the canvas shows the selected bone's name and angle: type there to rename or turn it.")

ZV_Tools.Options(PF_SelectBone, "PF_SelectBone", {
	{key = "name", kind = "text", transient = true, label = "/Scripts/Tool/SelectBone/Name=Name"},
	{key = "angle", kind = "float", transient = true, label = "/Scripts/Tool/SelectBone/Angle=Angle"},
})

-- How near a click must come to a bone, in document pixels.
local kPickPixels = 12

function PF_SelectBone:IsEnabled(si)
	return ZV_Tools.SkeletonOf(si) ~= nil
end

function PF_SelectBone:OnMouseDown(si, ev)
	local skeleton, id = ZV_Tools.BoneUnder(si, ev.startVec, kPickPixels)
	if skeleton == nil then
		return
	end
	if ev.shiftKey then
		if id >= 0 then
			local bone = skeleton:Bone(id)
			bone.fSelected = not bone.fSelected
		end
	else
		skeleton:SelectNone()
		if id >= 0 then
			skeleton:Bone(id).fSelected = true
		end
	end
	si:UpdateUI()
	if si.view ~= nil then
		si.view:DrawMe()
	end
end

function PF_SelectBone:OnMouseMoved(si, ev)
end

function PF_SelectBone:OnMouseUp(si, ev)
end

-- The selected bone (the first of them) and its id, or nil.
local function SelectedBone(si)
	local skeleton = ZV_Tools.SkeletonOf(si)
	if skeleton == nil then
		return nil
	end
	local id = skeleton:SelectedBoneID()
	if id < 0 then
		return nil
	end
	return skeleton:Bone(id), id, skeleton
end

function PF_SelectBone:TransientValue(si, key)
	local bone = SelectedBone(si)
	if key == "name" then
		return bone ~= nil and bone:Name() or ""
	end
	return bone ~= nil and math.deg(bone.fAnimAngle:GetValue(si.frame)) or 0
end

-- A typed name renames the selected bone (kept unique); a typed angle keys
-- it at the current frame. Each is one undo step.
function PF_SelectBone:ApplyOption(si, key, value)
	local bone, id, skeleton = SelectedBone(si)
	if bone == nil or si:CheckIfLocked(si.layer, true) then
		return
	end
	si.document:PrepUndo(nil)
	if key == "name" then
		bone:SetName(value)
		skeleton:MakeBoneNameUnique(id)
	else
		bone.fAnimAngle:SetValue(si.frame, math.rad(value))
		bone.fAngle = math.rad(value)
		skeleton:UpdateBoneMatrix(-1)
	end
	si.document:SetDirty()
	si:UpdateUI()
end
