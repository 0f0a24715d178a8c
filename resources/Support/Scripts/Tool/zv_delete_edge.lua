-- Delete Edge: a click deletes the segment under the pointer; a drag erases
-- the points it passes over, cutting their curves apart there. A filled
-- shape that loses an edge keeps only its outline; one without an outline
-- goes.

ScriptName = "PF_DeleteEdge"

PF_DeleteEdge = {}

ZV_Tools.Describe(PF_DeleteEdge, "DeleteEdge", "Delete Edge",
	"Click a line to delete it, drag over points to erase them")
ZV_Tools.DescribeForBeginners(PF_DeleteEdge, "DeleteEdge",
	"Click a line between two points to delete it. Drag over points to erase them; the curves through them are cut there. A shape whose outline is cut loses its fill.")

ZV_Tools.Options(PF_DeleteEdge, "PF_DeleteEdge", {
	{key = "radius", kind = "int", default = 8, min = 1, max = 200,
		label = "/Scripts/Tool/DeleteEdge/Radius=Eraser radius (pixels)"},
})

-- How near a click must come to a segment, in document pixels.
local kPickPixels = 6

function PF_DeleteEdge:IsEnabled(si)
	return si:DrawingMesh() ~= nil
end

function PF_DeleteEdge:OnMouseDown(si, ev)
	self.mesh = si:DrawingMesh()
	if self.mesh == nil then
		return
	end
	si.document:PrepUndo(si.drawingLayer)
	self.dragged = false
	self.at = ZV_Tools.Vec(ev.drawingStartVec.x, ev.drawingStartVec.y)
end

function PF_DeleteEdge:OnMouseMoved(si, ev)
	if self.mesh == nil then
		return
	end
	local size = si:PixelToDoc(2)
	if math.abs(ev.drawingVec.x - ev.drawingStartVec.x) >= size or math.abs(ev.drawingVec.y - ev.drawingStartVec.y) >= size then
		self.dragged = true
	end
	self.at = ZV_Tools.Vec(ev.drawingVec.x, ev.drawingVec.y)
	if self.dragged then
		self:Erase(si, self.mesh, ev.drawingVec)
	end
	if si.view ~= nil then
		si.view:DrawMe()
	end
end

function PF_DeleteEdge:OnMouseUp(si, ev)
	local mesh = self.mesh
	if mesh == nil then
		return
	end
	self.mesh = nil
	if self.dragged then
		self:Erase(si, mesh, ev.drawingVec)
	else
		local curve, segment = ZV_Tools.SegmentNear(mesh, ev.drawingStartVec, si:PixelToDoc(kPickPixels))
		if curve ~= nil then
			mesh:DeleteEdge(curve, segment, si.drawingLayerFrame)
		end
	end
	si.document:SetDirty()
	si:UpdateUI()
end

-- Erases the points within the eraser of `where`, nearest first: every
-- segment through the point, then the point, unless the mesh already let it
-- go with its last segment.
function PF_DeleteEdge:Erase(si, mesh, where)
	local radius = si:PixelToDoc(self.options.radius)
	for _ = 1, mesh:CountPoints() do
		local id = mesh:ClosestPoint(where)
		if id < 0 or (mesh:Point(id).fPos - where):Mag() > radius then
			return
		end
		local count = mesh:CountPoints()
		while mesh:CountPoints() == count and mesh:Point(id):CountCurves() > 0 do
			local curve, position = mesh:Point(id):Curve(0, 0)
			if curve:CountSegments() == 0 then
				break
			end
			local segment = position - 1  -- the segment into the point, or out of a first point
			if position == 0 then
				segment = curve.fClosed and curve:CountSegments() - 1 or 0
			end
			mesh:DeleteEdge(mesh:CurveID(curve), segment, si.drawingLayerFrame)
		end
		if mesh:CountPoints() == count then
			mesh:DeletePoint(id, false)
		end
	end
end

-- The eraser while dragging.
function PF_DeleteEdge:DrawMe(si, view)
	if self.mesh == nil or not self.dragged then
		return
	end
	local g = view:Graphics()
	if g ~= nil then
		g:SetColor(PF.ColorOps:RgbColor(255, 64, 64, 255))
		g:FrameCircle(self.at, si:PixelToDoc(self.options.radius))
	end
end
