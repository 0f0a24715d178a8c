-- Magnet: a drag pulls the points near the press along, each the more the
-- nearer it lies: fully at the press, not at all at the radius. The radius
-- shows as a circle. The points are keyed at the current frame.

ScriptName = "PF_Magnet"

PF_Magnet = {}

ZV_Tools.Describe(PF_Magnet, "Magnet", "Magnet",
	"Drag to pull nearby points along, the nearest the most")
ZV_Tools.DescribeForBeginners(PF_Magnet, "Magnet",
	"Drag on the canvas to pull the points inside the circle along with the pointer: points near the middle follow fully, points near the edge only a little. Set the circle's size in the bar.")

ZV_Tools.Options(PF_Magnet, "PF_Magnet", {
	{key = "radius", kind = "int", default = 60, min = 2, max = 2000,
		label = "/Scripts/Tool/Magnet/Radius=Radius (pixels)"},
})

local Vec = ZV_Tools.Vec

function PF_Magnet:IsEnabled(si)
	return si:DrawingMesh() ~= nil
end

function PF_Magnet:NonDragMouseMove()
	return true
end

-- How much a point `d` from the press follows: 1 at the press, 0 at the
-- radius, smoothly between.
local function Falloff(d, radius)
	local f = 1 - (d / radius) ^ 2
	return f * f
end

function PF_Magnet:OnMouseDown(si, ev)
	local mesh = si:DrawingMesh()
	self.mesh = mesh
	if mesh == nil then
		return
	end
	local radius = si:PixelToDoc(self.options.radius)
	self.pulled = {}
	for _, id in ipairs(ZV_Tools.PointsNear(mesh, ev.drawingStartVec, radius)) do
		local p = mesh:Point(id).fPos
		local d = (p - ev.drawingStartVec):Mag()
		self.pulled[#self.pulled + 1] = {id = id, x = p.x, y = p.y, weight = Falloff(d, radius)}
	end
	if #self.pulled == 0 then
		self.mesh = nil
		return
	end
	si.document:PrepUndo(si.drawingLayer)
end

function PF_Magnet:OnMouseMoved(si, ev)
	self.at = Vec(ev.drawingVec.x, ev.drawingVec.y)
	if self.mesh ~= nil then
		local dx, dy = ev.drawingVec.x - ev.drawingStartVec.x, ev.drawingVec.y - ev.drawingStartVec.y
		local frame = si.drawingLayerFrame
		for _, entry in ipairs(self.pulled) do
			self.mesh:Point(entry.id):SetPos(Vec(entry.x + entry.weight * dx, entry.y + entry.weight * dy), frame)
		end
	end
	if si.view ~= nil then
		si.view:DrawMe()
	end
end

function PF_Magnet:OnMouseUp(si, ev)
	if self.mesh == nil then
		return
	end
	self:OnMouseMoved(si, ev)
	self.mesh = nil
	si.document:SetDirty()
	si:UpdateUI()
end

-- The magnet's reach around the pointer.
function PF_Magnet:DrawMe(si, view)
	local g = view:Graphics()
	if g == nil or self.at == nil then
		return
	end
	g:SetColor(PF.ColorOps:RgbColor(64, 128, 255, 255))
	g:FrameCircle(self.at, si:PixelToDoc(self.options.radius))
end
