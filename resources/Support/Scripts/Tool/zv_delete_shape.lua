-- Delete Shape: a click deletes the topmost shape under the pointer; its
-- points and curves stay.

ScriptName = "PF_DeleteShape"

PF_DeleteShape = {}

ZV_Tools.Describe(PF_DeleteShape, "DeleteShape", "Delete Shape",
	"Click a shape to delete its fill and outline (the points stay)")
ZV_Tools.DescribeForBeginners(PF_DeleteShape, "DeleteShape",
	"Click a shape to take its fill and outline away. Its points and curves stay, so you can fill them again with the Paint Bucket.")

-- How near a press must come to an outline to delete it, in document pixels.
local kPickPixels = 6

function PF_DeleteShape:IsEnabled(si)
	return si:DrawingMesh() ~= nil
end

function PF_DeleteShape:OnMouseDown(si, ev)
	local mesh = si:DrawingMesh()
	if mesh == nil then
		return
	end
	local id = ZV_Tools.ShapeAt(mesh, ev.drawingStartVec, si:PixelToDoc(kPickPixels))
	if id < 0 then
		return
	end
	si.document:PrepUndo(si.drawingLayer)
	mesh:DeleteShape(id)
	si.document:SetDirty()
	si:UpdateUI()
end
