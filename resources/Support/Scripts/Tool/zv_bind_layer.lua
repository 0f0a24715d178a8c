-- Bind Layer: a click on a bone binds the current layer to it, so that the
-- layer follows the bone; a click away from every bone frees the layer again.
-- The layer must lie inside a bone layer.

ScriptName = "PF_BindLayer"

PF_BindLayer = {}

ZV_Tools.Describe(PF_BindLayer, "BindLayer", "Bind Layer",
	"Click a bone to bind the current layer to it; click away from the bones to free the layer")

-- How near a click must come to a bone, in document pixels.
local kPickPixels = 12

function PF_BindLayer:IsEnabled(si)
	return si:ParentSkeleton() ~= nil
end

function PF_BindLayer:OnMouseDown(si, ev)
	local skeleton = si:ParentSkeleton()
	if skeleton == nil then
		return
	end
	local where = ZV_Tools.InParent(si, si.layer, ev.vec)
	local id = ZV_Tools.BoneNear(si, skeleton, where, kPickPixels)
	if id == si.layer:LayerParentBone() then
		return
	end
	si.document:PrepUndo(si.layer)
	si.layer:SetLayerParentBone(id)
	skeleton:SelectNone()
	if id >= 0 then
		skeleton:Bone(id).fSelected = true
	end
	si.document:SetDirty()
	si:UpdateUI()
end

function PF_BindLayer:OnMouseMoved(si, ev)
end

function PF_BindLayer:OnMouseUp(si, ev)
end
