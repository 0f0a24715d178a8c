-- Select Points: a click picks the point under the pointer (Shift adds or
-- removes it), a drag on empty canvas selects the points inside the box, and
-- a drag on a point or inside the selection moves the selected points, which
-- keys them at the current frame.

ScriptName = "PF_SelectPoints"

PF_SelectPoints = {}

ZV_Tools.Describe(PF_SelectPoints, "SelectPoints", "Select Points",
	"Click a point to select it (Shift to add), drag a box to select points, drag the selection to move it")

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
	local low, high = PF.Vector2:new_local(), PF.Vector2:new_local()
	mesh:SelectedBounds(low, high)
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
	if id >= 0 or InsideSelection(si, mesh, where) then
		self.mode = "move"
		self.moved = false
		si.document:PrepUndo(si.drawingLayer)
		mesh:PrepMovePoints()
	else
		self.mode = "box"
		self.keep = ev.shiftKey
		self.boxStart = Vec(where.x, where.y)
		self.corner = Vec(where.x, where.y)
	end
end

function PF_SelectPoints:OnMouseMoved(si, ev)
	if self.mesh == nil then
		return
	end
	if self.mode == "move" then
		self:MoveSelection(si, ev)
	elseif self.mode == "box" then
		self.corner = Vec(ev.drawingVec.x, ev.drawingVec.y)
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
	elseif self.mode == "box" then
		ZV_Tools.SelectInBox(mesh, ev.drawingStartVec, ev.drawingVec, self.keep)
	end
	self.mode = nil
	self.mesh = nil
	si:UpdateUI()
end

-- The box of a box selection under way.
function PF_SelectPoints:DrawMe(si, view)
	if self.mode == "box" and self.mesh ~= nil then
		ZV_Tools.DrawBox(view, self.boxStart, self.corner)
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
