-- Eyedropper: a click copies the style of the shape under the pointer to the
-- current style; with picked shapes, or with Shift (or the option), to the
-- picked shapes, as one undo step.

ScriptName = "PF_Eyedropper"

PF_Eyedropper = {}

ZV_Tools.Describe(PF_Eyedropper, "Eyedropper", "Eyedropper",
	"Click a shape to take its style (Shift to give it to the selected shapes)")
ZV_Tools.DescribeForBeginners(PF_Eyedropper, "Eyedropper",
	"Click a shape to take its colours and line width into the Style panel, so that the next shapes you draw look the same. Shapes you picked with Select Shape take the style at once.")

ZV_Tools.Options(PF_Eyedropper, "PF_Eyedropper", {
	{key = "toSelected", kind = "bool", default = false,
		label = "/Scripts/Tool/Eyedropper/ToSelected=Apply to selected shapes"},
})

-- How near a press must come to an outline to take its style, in document pixels.
local kPickPixels = 6

function PF_Eyedropper:IsEnabled(si)
	return si:DrawingMesh() ~= nil
end

function PF_Eyedropper:OnMouseDown(si, ev)
	local mesh = si:DrawingMesh()
	if mesh == nil then
		return
	end
	local id = ZV_Tools.ShapeAt(mesh, ev.drawingStartVec, si:PixelToDoc(kPickPixels))
	if id < 0 then
		return
	end
	local source = mesh:Shape(id)
	local targets = {}
	for i = 0, mesh:CountShapes() - 1 do
		if i ~= id and mesh:Shape(i).fSelected then
			targets[#targets + 1] = mesh:Shape(i)
		end
	end
	if #targets > 0 or ev.shiftKey or self.options.toSelected then
		if #targets == 0 then
			return
		end
		si.document:PrepUndo(si.drawingLayer)
		for _, shape in ipairs(targets) do
			shape:CopyStyleProperties(source, false, false)
		end
		si.document:SetDirty()
	else
		local current = si:NewShapeProperties()
		if current == nil then
			return
		end
		current:CopyStyleProperties(source, false, false)
	end
	si:UpdateUI()
end
