-- Select Points: a click picks the point under the pointer (Shift adds or
-- removes it), a click on a shape's fill picks the shape's points, a drag on
-- empty canvas selects the points inside the box (with Alt or the Lasso
-- option, inside the drawn loop), and a drag on a point or inside the
-- selection moves the selected points; a drag on a handle off a corner of
-- their box scales them (Shift keeps proportions), a little further out turns
-- them. Moves key the points at the current frame.

ScriptName = "PF_SelectPoints"

PF_SelectPoints = {}

ZV_Tools.Describe(PF_SelectPoints, "SelectPoints", "Select Points",
	"Click a point to select it (Shift to add), drag a box to select points (Alt for a lasso), drag the selection to move it, its corner handles to scale or turn it")
ZV_Tools.DescribeForBeginners(PF_SelectPoints, "SelectPoints",
	"Click a point to select it, or click inside a shape to select all its points. Drag across empty canvas to select the points in a box, or tick Lasso to draw round them. Drag selected points to move them; drag the small squares off the corners of their box to make them bigger or smaller, or drag a little further out to turn them.")

ZV_Tools.Options(PF_SelectPoints, "PF_SelectPoints", {
	{key = "lasso", kind = "bool", default = false, label = "/Scripts/Tool/SelectPoints/Lasso=Lasso"},
	{key = "proportional", kind = "bool", default = false,
		label = "/Scripts/Tool/TransformPoints/Proportional=Keep proportions"},
})

local Vec = ZV_Tools.Vec

-- How near a press must come to a point to pick it, in document pixels.
local kPickPixels = 12

function PF_SelectPoints:IsEnabled(si)
	return si:DrawingMesh() ~= nil
end

-- The id of the visible point nearest to `where` within the pick radius, or -1.
local function PointNear(si, mesh, where)
	local id = mesh:ClosestPoint(where)
	if id < 0 then
		return -1
	end
	local radius = si:PixelToDoc(kPickPixels)
	local d = mesh:Point(id).fPos - where
	return d:Mag() <= radius and id or -1
end

local function CountSelected(mesh)
	local count = 0
	for id = 0, mesh:CountPoints() - 1 do
		if mesh:Point(id).fSelected then
			count = count + 1
		end
	end
	return count
end

-- Whether `where` lies in the box around the selected points, grown by the
-- pick radius.
local function InsideSelection(si, mesh, where)
	if CountSelected(mesh) == 0 then
		return false
	end
	local low, high = ZV_Tools.SelectedBox(mesh)
	local r = si:PixelToDoc(kPickPixels)
	return where.x >= low.x - r and where.x <= high.x + r and where.y >= low.y - r and where.y <= high.y + r
end

function PF_SelectPoints:OnMouseDown(si, ev)
	local mesh = si:DrawingMesh()
	self.mesh = mesh
	self.mode = nil
	if mesh == nil then
		return
	end
	local where = ev.drawingStartVec
	local id = PointNear(si, mesh, where)
	if id >= 0 then
		local point = mesh:Point(id)
		if ev.shiftKey then
			point.fSelected = not point.fSelected
		elseif not point.fSelected then
			mesh:SelectNone()
			point.fSelected = true
		end
	end
	if id < 0 and self:GrabHandle(si, mesh, where) then
		return
	end
	if id >= 0 or InsideSelection(si, mesh, where) then
		self.mode = "move"
		self.moved = false
		si.document:PrepUndo(si.drawingLayer)
		mesh:PrepMovePoints()
	else
		self.mode = (ev.altKey or self.options.lasso) and "lasso" or "box"
		self.keep = ev.shiftKey
		self.boxStart = Vec(where.x, where.y)
		self.corner = Vec(where.x, where.y)
		self.loop = {{where.x, where.y}}
	end
end

-- A press on a scale or turn handle of the selection starts that drag.
function PF_SelectPoints:GrabHandle(si, mesh, where)
	if CountSelected(mesh) == 0 then
		return false
	end
	local low, high = ZV_Tools.SelectedBox(mesh)
	local handle, fixed = ZV_Tools.HandleAt(where, low, high, ZV_Tools.ViewPixels(si, kPickPixels))
	if handle ~= "scale" and handle ~= "rotate" then
		return false
	end
	local centre = Vec((low.x + high.x) / 2, (low.y + high.y) / 2)
	self.mode = "handle"
	self.drag = {mesh = mesh, mode = handle, start = Vec(where.x, where.y), fixed = fixed, centre = centre}
	si.document:PrepUndo(si.drawingLayer)
	mesh:PrepMovePoints()
	return true
end

function PF_SelectPoints:OnMouseMoved(si, ev)
	if self.mesh == nil then
		return
	end
	if self.mode == "move" then
		self:MoveSelection(si, ev)
	elseif self.mode == "handle" then
		ZV_Tools.ApplyHandleDrag(si, self.drag, ev, self.options.proportional)
	elseif self.mode == "box" then
		self.corner = Vec(ev.drawingVec.x, ev.drawingVec.y)
	elseif self.mode == "lasso" then
		self.loop[#self.loop + 1] = {ev.drawingVec.x, ev.drawingVec.y}
	end
	if si.view ~= nil then
		si.view:DrawMe()
	end
end

function PF_SelectPoints:MoveSelection(si, ev)
	local offset = ev.drawingVec - ev.drawingStartVec
	self.mesh:TranslatePoints(offset)
	si:AddPointKeyframe(si.drawingFrame)
	self.moved = true
end

function PF_SelectPoints:OnMouseUp(si, ev)
	local mesh = self.mesh
	if mesh == nil then
		return
	end
	if self.mode == "move" then
		if ev.drawingVec.x ~= ev.drawingStartVec.x or ev.drawingVec.y ~= ev.drawingStartVec.y then
			self:MoveSelection(si, ev)
		end
		if self.moved then
			si.document:SetDirty()
		end
	elseif self.mode == "handle" then
		ZV_Tools.ApplyHandleDrag(si, self.drag, ev, self.options.proportional)
		si.document:SetDirty()
	elseif self:IsClick(si, ev) then
		self:SelectShapeAt(mesh, ev.drawingStartVec)
	elseif self.mode == "box" then
		ZV_Tools.SelectInBox(mesh, ev.drawingStartVec, ev.drawingVec, self.keep)
	elseif self.mode == "lasso" then
		self.loop[#self.loop + 1] = {ev.drawingVec.x, ev.drawingVec.y}
		self:SelectInLoop(mesh)
	end
	self.mode = nil
	self.mesh = nil
	si:UpdateUI()
end

function PF_SelectPoints:IsClick(si, ev)
	local size = si:PixelToDoc(2)
	return math.abs(ev.drawingVec.x - ev.drawingStartVec.x) < size and math.abs(ev.drawingVec.y - ev.drawingStartVec.y) < size
end

-- A click on a shape's fill selects the shape's points; elsewhere, none
-- (Shift keeps the selection).
function PF_SelectPoints:SelectShapeAt(mesh, where)
	if not self.keep then
		mesh:SelectNone()
	end
	local id = ZV_Tools.ShapeAt(mesh, where, 0)
	if id < 0 or not mesh:Shape(id).fHasFill then
		return
	end
	local shape = mesh:Shape(id)
	for i = 0, shape:CountPoints() - 1 do
		mesh:Point(shape:GetPoint(i)).fSelected = true
	end
end

-- Selects the visible points inside the lasso's loop.
function PF_SelectPoints:SelectInLoop(mesh)
	local loop = {}
	for _, p in ipairs(self.loop) do
		loop[#loop + 1] = p
	end
	loop[#loop + 1] = self.loop[1]
	if not self.keep then
		mesh:SelectNone()
	end
	for id = 0, mesh:CountPoints() - 1 do
		local point = mesh:Point(id)
		if not point.fHidden and ZV_Tools.InsideEdges({loop}, point.fPos) then
			point.fSelected = true
		end
	end
end

-- The box or lasso under way, else the selection's handles.
function PF_SelectPoints:DrawMe(si, view)
	if self.mode == "box" and self.mesh ~= nil then
		ZV_Tools.DrawInLayer(si, view, function()
			ZV_Tools.DrawBox(view, self.boxStart, self.corner)
		end)
	elseif self.mode == "lasso" and self.mesh ~= nil then
		ZV_Tools.DrawInLayer(si, view, function(g)
			g:SetColor(PF.ColorOps:RgbColor(64, 128, 255, 255))
			for i = 1, #self.loop - 1 do
				local a, b = self.loop[i], self.loop[i + 1]
				g:DrawLine(a[1], a[2], b[1], b[2])
			end
		end)
	else
		ZV_Tools.DrawHandles(si, view, kPickPixels)
	end
end

function PF_SelectPoints:OnKeyDown(si, ev)
	local mesh = si:DrawingMesh()
	if mesh == nil then
		return false
	end
	if ev.keyCode == PF.GUI.KEY_DELETE or ev.keyCode == PF.GUI.KEY_BACKSPACE then
		si.document:PrepUndo(si.drawingLayer)
		mesh:DeleteSelectedPoints()
		si.document:SetDirty()
		si:UpdateUI()
		return true
	end
	return false
end
