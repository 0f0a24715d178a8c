-- Select Shape: a click picks the topmost shape under the pointer (Shift adds
-- it to the picked shapes or takes it away), a click on empty canvas picks
-- none, and Tab passes the pick to the next shape below at the same place.
-- The Style panel shows the picked shape, so its changes apply to it.

ScriptName = "PF_SelectShape"

PF_SelectShape = {}

ZV_Tools.Describe(PF_SelectShape, "SelectShape", "Select Shape",
	"Click a shape to pick it (Shift to add), Tab for the shape below")
ZV_Tools.DescribeForBeginners(PF_SelectShape, "SelectShape",
	"Click a shape to pick it; the Style panel then shows its colours and line width, and your changes there apply to it. Hold Shift to pick more shapes. Where shapes overlap, press Tab to pick the one below. Delete removes the picked shapes.")

-- How near a press must come to an outline to pick it, in document pixels.
local kPickPixels = 6

function PF_SelectShape:IsEnabled(si)
	return si:DrawingMesh() ~= nil
end

function PF_SelectShape:OnMouseDown(si, ev)
	local mesh = si:DrawingMesh()
	if mesh == nil then
		return
	end
	local where = ev.drawingStartVec
	self.at = ZV_Tools.Vec(where.x, where.y)
	self.mesh = mesh
	local id = ZV_Tools.ShapeAt(mesh, where, si:PixelToDoc(kPickPixels))
	if ev.shiftKey then
		if id >= 0 then
			local shape = mesh:Shape(id)
			shape.fSelected = not shape.fSelected
		end
	else
		self:Pick(mesh, id)
	end
	self.picked = id
	si:UpdateUI()
end

-- Only shape `id` picked (none for -1).
function PF_SelectShape:Pick(mesh, id)
	for i = 0, mesh:CountShapes() - 1 do
		mesh:Shape(i).fSelected = i == id
	end
end

function PF_SelectShape:OnKeyDown(si, ev)
	local mesh = si:DrawingMesh()
	if mesh == nil then
		return false
	end
	if ev.keyCode == PF.GUI.KEY_TAB then
		if self.at == nil or self.mesh ~= mesh or self.picked == nil or self.picked < 0 then
			return true
		end
		local radius = si:PixelToDoc(kPickPixels)
		local id = ZV_Tools.ShapeAt(mesh, self.at, radius, self.picked)
		if id < 0 then
			id = ZV_Tools.ShapeAt(mesh, self.at, radius)  -- round again from the top
		end
		self:Pick(mesh, id)
		self.picked = id
		si:UpdateUI()
		return true
	end
	if ev.keyCode == PF.GUI.KEY_DELETE or ev.keyCode == PF.GUI.KEY_BACKSPACE then
		si.document:PrepUndo(si.drawingLayer)
		for id = mesh:CountShapes() - 1, 0, -1 do
			if mesh:Shape(id).fSelected then
				mesh:DeleteShape(id)
			end
		end
		self.picked = -1
		si.document:SetDirty()
		si:UpdateUI()
		return true
	end
	return false
end
