-- Bone Strength: a drag from a bone (or anywhere, for the selected bone)
-- sets how far the bone's influence on points reaches: as far as the pointer
-- is from the bone. The reach is drawn as a ring about the bone's middle.

ScriptName = "PF_BoneStrength"

PF_BoneStrength = {}

ZV_Tools.Describe(PF_BoneStrength, "BoneStrength", "Bone Strength",
	"Drag from a bone to set how far its influence reaches")
ZV_Tools.DescribeForBeginners(PF_BoneStrength, "BoneStrength",
	"Press on a bone and drag outwards: the ring shows how far the bone pulls on the points of the drawing. Drag inwards to make it weaker.")

ZV_Tools.Options(PF_BoneStrength, "PF_BoneStrength", {
	{key = "strength", kind = "float", transient = true, label = "/Scripts/Tool/BoneStrength/Strength=Strength"},
})

-- How near a press must come to a bone, in document pixels.
local kPickPixels = 12

function PF_BoneStrength:IsEnabled(si)
	return ZV_Tools.SkeletonOf(si) ~= nil
end

function PF_BoneStrength:Place(si, where)
	if self.parentSpace then
		return ZV_Tools.InParent(si, si.layer, where)
	end
	return ZV_Tools.Vec(where.x, where.y)
end

function PF_BoneStrength:OnMouseDown(si, ev)
	self.skeleton = nil
	local skeleton, parentSpace = ZV_Tools.SkeletonOf(si)
	if skeleton == nil or si:CheckIfLocked(si.layer, true) then
		return
	end
	self.parentSpace = parentSpace
	local id = ZV_Tools.BoneNear(si, skeleton, self:Place(si, ev.startVec), kPickPixels)
	if id < 0 then
		id = skeleton:SelectedBoneID()
	end
	if id < 0 then
		return
	end
	si.document:PrepUndo(nil)
	skeleton:SelectNone()
	skeleton:Bone(id).fSelected = true
	self.skeleton, self.bone = skeleton, id
end

function PF_BoneStrength:OnMouseMoved(si, ev)
	if self.skeleton == nil then
		return
	end
	local bone = self.skeleton:Bone(self.bone)
	local base, tip = ZV_Tools.BoneEnds(bone)
	bone.fStrength = ZV_Tools.DistanceToSegment(self:Place(si, ev.vec), base, tip)
	si.document:SetDirty()
	if si.view ~= nil then
		si.view:DrawMe()
	end
end

function PF_BoneStrength:OnMouseUp(si, ev)
	if self.skeleton ~= nil then
		self:OnMouseMoved(si, ev)
		self.skeleton = nil
		si:UpdateUI()
	end
end

function PF_BoneStrength:DrawMe(si, view)
	local skeleton = ZV_Tools.SkeletonOf(si)
	local g = view:Graphics()
	if skeleton == nil or g == nil or skeleton:SelectedBoneID() < 0 then
		return
	end
	local bone = skeleton:Bone(skeleton:SelectedBoneID())
	local base, tip = ZV_Tools.BoneEnds(bone)
	g:SetColor(PF.ColorOps:RgbColor(64, 128, 255, 255))
	g:FrameCircle(ZV_Tools.Vec((base.x + tip.x) / 2, (base.y + tip.y) / 2), bone.fLength / 2 + bone.fStrength)
end

function PF_BoneStrength:TransientValue(si, key)
	local skeleton = ZV_Tools.SkeletonOf(si)
	if skeleton == nil or skeleton:SelectedBoneID() < 0 then
		return 0
	end
	return skeleton:Bone(skeleton:SelectedBoneID()).fStrength
end

function PF_BoneStrength:ApplyOption(si, key, value)
	local skeleton = ZV_Tools.SkeletonOf(si)
	if skeleton == nil or skeleton:SelectedBoneID() < 0 or si:CheckIfLocked(si.layer, true) then
		return
	end
	si.document:PrepUndo(nil)
	skeleton:Bone(skeleton:SelectedBoneID()).fStrength = math.max(0, value)
	si.document:SetDirty()
	si:UpdateUI()
end
