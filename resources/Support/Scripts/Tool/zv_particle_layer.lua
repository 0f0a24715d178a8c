-- Particle Layer: the bar's Start lets the particles of the current particle
-- layer fly on in the canvas, a frame at a time, while the document stays at
-- its frame; Stop holds them where they are; Reset shows them again as the
-- document's frame has them. Only the view changes: nothing is keyed, no undo
-- step is made, and changing the frame or the tool ends the preview.

ScriptName = "PF_ParticleLayer"

PF_ParticleLayer = {}

ZV_Tools.Describe(PF_ParticleLayer, "ParticleLayer", "Particle Layer",
	"Start, stop and reset the preview of the current particle layer in the bar")
ZV_Tools.DescribeForBeginners(PF_ParticleLayer, "ParticleLayer",
	"Press Start in the bar above the canvas to watch the particles fly while the animation stays at this frame; Stop holds them and Reset shows them as they are at this frame again. Nothing in the document changes.")

local kNeedsParticleLayer =
	"/Scripts/Tool/ParticleLayer/NeedsParticleLayer=This tool previews a particle layer: choose one in the Layers panel first."

function PF_ParticleLayer:BeginnerDisabledDescription()
	return ZV_Tools.Text(kNeedsParticleLayer)
end

ZV_Tools.Options(PF_ParticleLayer, "PF_ParticleLayer", {
	{key = "start", kind = "button", label = "/Scripts/Tool/ParticleLayer/Start=Start"},
	{key = "stop", kind = "button", label = "/Scripts/Tool/ParticleLayer/Stop=Stop"},
	{key = "reset", kind = "button", label = "/Scripts/Tool/ParticleLayer/Reset=Reset"},
})

local function ParticlesOf(si)
	if si.layer == nil then
		return nil
	end
	return si:LayerAsParticle(si.layer)
end

function PF_ParticleLayer:IsEnabled(si)
	return ParticlesOf(si) ~= nil
end

function PF_ParticleLayer:IsRelevant(si)
	return true
end

-- The canvas takes no gesture: the bar drives the preview.
function PF_ParticleLayer:OnMouseDown(si, ev)
end

-- Without a particle layer the bar says what the tool needs.
local ButtonsLayout = PF_ParticleLayer.DoLayout
function PF_ParticleLayer:DoLayout(si, layout)
	if ParticlesOf(si) ~= nil then
		ButtonsLayout(self, si, layout)
		return
	end
	self.widgets = nil
	layout:PushH(PF.GUI.ALIGN_CENTER)
	layout:AddChild(PF.GUI.StaticText(ZV_Tools.Text(kNeedsParticleLayer)))
	layout:Pop()
end

function PF_ParticleLayer:Pressed(si, view, key)
	view = view or si.view
	if view == nil or ParticlesOf(si) == nil then
		return
	end
	if key == "start" then
		view:StartParticlePreview()
	elseif key == "stop" then
		view:StopParticlePreview()
	else
		view:ResetParticlePreview()
	end
end
