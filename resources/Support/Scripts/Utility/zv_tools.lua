-- What the factory tools share: vectors, localised texts, the texts each
-- tool tells the palette about itself, and the geometry of bones.

ZV_Tools = {}

-- What `new_local` makes is nobody's until deleted: the vectors and matrices
-- the tools make are handed to the script state, whose collector deletes
-- them once no script value holds them (or when the state closes).
function ZV_Tools.Owned(object)
	tolua.takeownership(object)
	return object
end

function ZV_Tools.Vec(x, y)
	local v = ZV_Tools.Owned(PF.Vector2:new_local())
	v:Set(x, y)
	return v
end

function ZV_Tools.Vec3(x, y, z)
	local v = ZV_Tools.Owned(PF.Vector3:new_local())
	v:Set(x, y, z)
	return v
end

function ZV_Tools.Matrix()
	return ZV_Tools.Owned(PF.Matrix:new_local())
end

function ZV_Tools.Text(request)
	return ZAVO.Localize(request)
end

-- Gives a tool's table the methods that name and describe it, its texts
-- localised under "/Scripts/Tool/<key>/".
function ZV_Tools.Describe(tool, key, name, description)
	local stem = "/Scripts/Tool/" .. key .. "/"
	function tool:Name()
		return ZV_Tools.Text(stem .. "Name=" .. name)
	end
	function tool:Version()
		return "1.0"
	end
	function tool:Description()
		return ZV_Tools.Text(stem .. "Description=" .. description)
	end
	function tool:Creator()
		return "Zavo"
	end
	function tool:UILabel()
		return ZV_Tools.Text(stem .. "Label=" .. name)
	end
	function tool:IsBeginnerScript()
		return true
	end
end

-- `where` (a point of `layer`) in the coordinates of the layer's parent.
function ZV_Tools.InParent(si, layer, where)
	local m = ZV_Tools.Matrix()
	layer:GetLayerTransform(si.frame, m, si.document)
	local v = ZV_Tools.Vec(where.x, where.y)
	m:Transform(v)
	return v
end

function ZV_Tools.DistanceToSegment(p, a, b)
	local abx, aby = b.x - a.x, b.y - a.y
	local apx, apy = p.x - a.x, p.y - a.y
	local lengthSquared = abx * abx + aby * aby
	local t = 0
	if lengthSquared > 0 then
		t = math.max(0, math.min(1, (apx * abx + apy * aby) / lengthSquared))
	end
	local dx, dy = apx - t * abx, apy - t * aby
	return math.sqrt(dx * dx + dy * dy)
end

-- A bone's base and tip in its skeleton's coordinates.
function ZV_Tools.BoneEnds(bone)
	local base, tip = ZV_Tools.Vec(0, 0), ZV_Tools.Vec(bone.fLength, 0)
	bone.fMovedMatrix:Transform(base)
	bone.fMovedMatrix:Transform(tip)
	return base, tip
end

-- The id of the bone within `pixels` document pixels of `where` (skeleton
-- coordinates), or -1.
function ZV_Tools.BoneNear(si, skeleton, where, pixels)
	skeleton:UpdateBoneMatrix(-1)
	local id = skeleton:NearestBone(where)
	if id < 0 then
		return -1
	end
	local base, tip = ZV_Tools.BoneEnds(skeleton:Bone(id))
	return ZV_Tools.DistanceToSegment(where, base, tip) <= si:PixelToDoc(pixels) and id or -1
end

-- The skeleton the current layer shows: its own or the one around it, and
-- whether the pointer must be taken into the parent's space.
function ZV_Tools.SkeletonOf(si)
	if si.layer == nil then
		return nil, false
	end
	local own = si:LayerAsBone(si.layer)
	if own ~= nil then
		return own:Skeleton(), false
	end
	return si:ParentSkeleton(), true
end

-- `where` (current layer coordinates) in the skeleton's coordinates: taken
-- into the parent's space when SkeletonOf says so.
function ZV_Tools.InSkeleton(si, parentSpace, where)
	if parentSpace then
		return ZV_Tools.InParent(si, si.layer, where)
	end
	return ZV_Tools.Vec(where.x, where.y)
end

-- The turn from angle `a` to angle `b` the short way, within half a turn.
function ZV_Tools.Turn(a, b)
	local d = math.fmod(b - a, 2 * math.pi)
	if d > math.pi then
		d = d - 2 * math.pi
	elseif d <= -math.pi then
		d = d + 2 * math.pi
	end
	return d
end

-- Follows the pointer's direction seen from `centre` through a drag that
-- starts at `start`: Swept(where) is the angle it has turned through since,
-- each step counted the short way, so a drag past the opposite direction
-- keeps counting instead of jumping a whole turn back.
function ZV_Tools.Sweep(centre, start)
	local sweep = {centre = centre, last = math.atan2(start.y - centre.y, start.x - centre.x), swept = 0}
	function sweep:Swept(where)
		local now = math.atan2(where.y - self.centre.y, where.x - self.centre.x)
		self.swept = self.swept + ZV_Tools.Turn(self.last, now)
		self.last = now
		return self.swept
	end
	return sweep
end

-- How many passes the solver makes for one pointer step of a chain longer
-- than two bones.
local kIKPasses = 8

-- Leads the tip of bone `id` to `target` (skeleton coordinates) through its
-- chain with the skeleton's own solver, and keys at `frame` the angles the
-- solve changed: the bone's and its ancestors'.
function ZV_Tools.PoseByIK(skeleton, id, target, frame)
	skeleton:UpdateBoneMatrix(-1)
	skeleton:IKAngleSolver(id, target, kIKPasses, true, false)
	local bone = skeleton:Bone(id)
	for _ = 1, skeleton:CountBones() do
		if bone == nil then
			break
		end
		-- The solver gives angles within half a turn of the rest angle; the
		-- key takes the one nearest the bone's angle before the step, so a
		-- chain led round keeps turning the way it was led.
		local before = bone.fAnimAngle:GetValue(frame)
		if math.abs(ZV_Tools.Turn(before, bone.fAngle)) > 1e-7 then
			bone.fAngle = before + ZV_Tools.Turn(before, bone.fAngle)
			bone.fAnimAngle:SetValue(frame, bone.fAngle)
		end
		bone = skeleton:Bone(bone.fParent)
	end
end

-- The skeleton the current layer shows and the id of its bone within
-- `pixels` document pixels of `where` (current layer coordinates), or -1.
function ZV_Tools.BoneUnder(si, where, pixels)
	local skeleton, parentSpace = ZV_Tools.SkeletonOf(si)
	if skeleton == nil then
		return nil, -1
	end
	if parentSpace then
		where = ZV_Tools.InParent(si, si.layer, where)
	end
	return skeleton, ZV_Tools.BoneNear(si, skeleton, where, pixels)
end

-- The current layer's matrix at the current frame: its drawing into its
-- parent's coordinates, the camera left out.
function ZV_Tools.LayerMatrix(si)
	local m = ZV_Tools.Matrix()
	si.layer:GetLayerTransform(si.frame, m, nil)
	return m
end

-- The text a beginner reads about a tool that needs a vector layer and has none.
function ZV_Tools.DescribeForBeginners(tool, key, beginner)
	local stem = "/Scripts/Tool/" .. key .. "/"
	function tool:BeginnerDescription()
		return ZV_Tools.Text(stem .. "BeginnerDescription=" .. beginner)
	end
	function tool:BeginnerDisabledDescription()
		return ZV_Tools.Text("/Scripts/Tool/NeedsVectorLayer=This tool works on a vector layer: choose one in the Layers panel first.")
	end
end

-- `v` on the grid when the grid is on, else `v` itself (a new vector).
function ZV_Tools.Snapped(si, v)
	local snapped = ZV_Tools.Vec(v.x, v.y)
	if si.gridOn then
		si:SnapToGrid(snapped)
	end
	return snapped
end

-- Selects the visible points in the box with corners a and b; the others
-- keep their selection with `keep`, lose it otherwise.
function ZV_Tools.SelectInBox(mesh, a, b, keep)
	local left, right = math.min(a.x, b.x), math.max(a.x, b.x)
	local bottom, top = math.min(a.y, b.y), math.max(a.y, b.y)
	if not keep then
		mesh:SelectNone()
	end
	for id = 0, mesh:CountPoints() - 1 do
		local point = mesh:Point(id)
		local p = point.fPos
		if not point.fHidden and p.x >= left and p.x <= right and p.y >= bottom and p.y <= top then
			point.fSelected = true
		end
	end
end

-- The outline of a selection box under way, from corner a to corner b.
function ZV_Tools.DrawBox(view, a, b)
	local g = view:Graphics()
	if g == nil then
		return
	end
	g:SetColor(PF.ColorOps:RgbColor(64, 128, 255, 255))
	g:DrawLine(a.x, a.y, b.x, a.y)
	g:DrawLine(b.x, a.y, b.x, b.y)
	g:DrawLine(b.x, b.y, a.x, b.y)
	g:DrawLine(a.x, b.y, a.x, a.y)
end

-- How far `pixels` pixels of the view reach in the current layer's
-- coordinates at the view's zoom; without a view, as many document pixels.
function ZV_Tools.ViewPixels(si, pixels)
	if si.view == nil then
		return si:PixelToDoc(pixels)
	end
	local from, to = ZV_Tools.Owned(PF.Point:new_local()), ZV_Tools.Owned(PF.Point:new_local())
	from:Set(0, 0)
	to:Set(pixels, 0)
	local a, b = si.view:Point2Vec(from), si.view:Point2Vec(to)
	return math.sqrt((b.x - a.x) ^ 2 + (b.y - a.y) ^ 2)
end

-- Runs `draw(g)` with the view's drawing context in the coordinates of the
-- layer being drawn on: the tool overlay is drawn in the document's
-- coordinates, and marks made of the layer's points must stand where the
-- layer's whole transform puts them.
function ZV_Tools.DrawInLayer(si, view, draw)
	local g = view:Graphics()
	local layer = si.drawingLayer or si.layer
	if g == nil or layer == nil then
		return
	end
	local m = ZV_Tools.Matrix()
	layer:GetFullTransform(si.frame, m, si.document)
	g:Push()
	g:ApplyMatrix(m)
	draw(g)
	g:Pop()
end

-- --- The handles round selected points ---

-- The box round the selected points: its low and high corners.
function ZV_Tools.SelectedBox(mesh)
	local low, high = ZV_Tools.Vec(0, 0), ZV_Tools.Vec(0, 0)
	mesh:SelectedBounds(low, high)
	return low, high
end

-- The scale handles sit this many pick radii out from the box's corners,
-- clear of the points at the corners.
ZV_Tools.kHandleOut = 1.5

-- Turns start this many pick radii or less from a corner of the box.
ZV_Tools.kRotateReach = 4.5

-- What a press at `where` does with a selection in the box low-high, r the
-- pick radius: "scale" from a handle off a corner (the opposite corner stays
-- put, returned second), "rotate" from a little further out, "move" on or
-- inside the box, nil away from it.
function ZV_Tools.HandleAt(where, low, high, r)
	local g = ZV_Tools.kHandleOut * r
	local corners = {{low.x, low.y, -1, -1, high.x, high.y}, {high.x, low.y, 1, -1, low.x, high.y},
		{high.x, high.y, 1, 1, low.x, low.y}, {low.x, high.y, -1, 1, high.x, low.y}}
	local function Distance(x, y)
		return math.sqrt((where.x - x) ^ 2 + (where.y - y) ^ 2)
	end
	for _, c in ipairs(corners) do
		if Distance(c[1] + c[3] * g, c[2] + c[4] * g) <= r then
			return "scale", ZV_Tools.Vec(c[5], c[6])
		end
	end
	local inside = where.x >= low.x - r and where.x <= high.x + r and where.y >= low.y - r and where.y <= high.y + r
	if inside then
		return "move", nil
	end
	for _, c in ipairs(corners) do
		if Distance(c[1], c[2]) <= ZV_Tools.kRotateReach * r then
			return "rotate", nil
		end
	end
	return nil, nil
end

-- A quarter circle outside each corner of the box low-high at `radius`: where
-- a press turns the selection.
local function DrawRotateZones(g, low, high, radius)
	local corners = {{low.x, low.y, math.pi}, {high.x, low.y, 1.5 * math.pi}, {high.x, high.y, 0},
		{low.x, high.y, 0.5 * math.pi}}
	local steps = 8
	for _, c in ipairs(corners) do
		for i = 0, steps - 1 do
			local a, b = c[3] + i * math.pi / 2 / steps, c[3] + (i + 1) * math.pi / 2 / steps
			g:DrawLine(c[1] + radius * math.cos(a), c[2] + radius * math.sin(a), c[1] + radius * math.cos(b),
				c[2] + radius * math.sin(b))
		end
	end
end

-- The selected points' box with its scale handles and the pivot of turns
-- (the box's middle unless `pivot` says); `pickPixels` the tool's pick radius.
function ZV_Tools.DrawHandles(si, view, pickPixels, pivot)
	local mesh = si:DrawingMesh()
	if mesh == nil or view:Graphics() == nil or #ZV_Tools.SelectedPoints(mesh) == 0 then
		return
	end
	local low, high = ZV_Tools.SelectedBox(mesh)
	local r = ZV_Tools.ViewPixels(si, pickPixels)
	ZV_Tools.DrawInLayer(si, view, function(g)
		ZV_Tools.DrawBox(view, low, high)
		local out = ZV_Tools.kHandleOut * r
		for _, c in ipairs({{low.x - out, low.y - out}, {high.x + out, low.y - out}, {high.x + out, high.y + out},
			{low.x - out, high.y + out}}) do
			g:DrawFatMarker(c[1], c[2], 4)
		end
		DrawRotateZones(g, low, high, (ZV_Tools.kHandleOut * math.sqrt(2) + 1 + ZV_Tools.kRotateReach) / 2 * r)
		pivot = pivot or ZV_Tools.Vec((low.x + high.x) / 2, (low.y + high.y) / 2)
		g:DrawDiamondMarker(pivot.x, pivot.y, 4)
	end)
end

-- A handle drag from `drag.start` to the pointer applied to the selected
-- points as they were at the press (see PrepMovePoints): `drag.mode` "move",
-- "scale" about `drag.fixed` (both factors alike with Shift or
-- `proportional`) or "rotate" about `drag.centre`; keyed at the current frame.
-- Gives back the drag's scale factors and turn (radians) from the press.
function ZV_Tools.ApplyHandleDrag(si, drag, ev, proportional)
	local mesh = drag.mesh
	local now = ev.drawingVec
	local zero = ZV_Tools.Vec(0, 0)
	local sx, sy, angle = 1, 1, 0
	if drag.mode == "move" then
		local offset = ZV_Tools.Snapped(si, now) - ZV_Tools.Snapped(si, drag.start)
		mesh:TransformPoints(offset, 1, 1, 0, zero)
	elseif drag.mode == "scale" then
		local f = drag.fixed
		local function Factor(a, b)
			return math.abs(b) > 1e-9 and a / b or 1
		end
		sx = Factor(now.x - f.x, drag.start.x - f.x)
		sy = Factor(now.y - f.y, drag.start.y - f.y)
		if ev.shiftKey or proportional then
			local s = math.abs(sx) > math.abs(sy) and sx or sy
			sx, sy = s, s
		end
		mesh:TransformPoints(zero, sx, sy, 0, f)
	elseif drag.mode == "rotate" then
		local c = drag.centre
		angle = math.atan2(now.y - c.y, now.x - c.x) - math.atan2(drag.start.y - c.y, drag.start.x - c.x)
		angle = math.atan2(math.sin(angle), math.cos(angle))
		mesh:TransformPoints(zero, 1, 1, angle, c)
	end
	si:AddPointKeyframe(si.drawingFrame)
	return sx, sy, angle
end

-- --- Options in the tool-options bar, kept in the preferences ---

-- `options` lists a tool's options in bar order, each a table with `key`,
-- `kind` ("bool", "int", "float", "choice", "button" or, transient only, "text"), `default`, a localisable
-- `label`, for a choice its `choices` (localisable texts; the value is the
-- index, from 1), for numbers `min` and `max`. The tool gets `self.options`
-- (values by key) and the methods that lay the bar out, answer its messages
-- and keep the values between runs. A `transient` number is no setting but a
-- field that shows and edits the document: the tool's `TransientValue(si,
-- key)` fills it and its `ApplyOption(si, key, value)` takes an entry. A
-- "button" holds no value: a press calls the tool's `Pressed(si, view, key)`.
function ZV_Tools.Options(tool, key, options)
	local nextMessage = ZAVO.MSG_BASE
	tool.options = {}
	tool.optionList = options
	for _, option in ipairs(options) do
		tool.options[option.key] = option.default
		option.message = nextMessage
		nextMessage = nextMessage + (option.kind == "choice" and #option.choices or 1)
	end
	local function PrefKey(option)
		return tool.ScriptNameKey .. "." .. option.key
	end
	tool.ScriptNameKey = key

	function tool:SetOption(name, value)
		for _, option in ipairs(self.optionList) do
			if option.key == name then
				if option.kind == "bool" then
					value = value and true or false
				elseif option.kind == "choice" then
					value = math.max(1, math.min(#option.choices, math.floor(value)))
				else
					if option.kind == "int" then
						value = math.floor(value + 0.5)
					end
					value = math.max(option.min, math.min(option.max, value))
				end
				self.options[name] = value
				return
			end
		end
	end

	function tool:LoadPrefs(prefs)
		for _, option in ipairs(self.optionList) do
			if not option.transient and option.kind ~= "button" then
				local value
				if option.kind == "bool" then
					value = prefs:GetBool(PrefKey(option), option.default)
				elseif option.kind == "float" then
					value = prefs:GetFloat(PrefKey(option), option.default)
				else
					value = prefs:GetInt(PrefKey(option), option.default)
				end
				self:SetOption(option.key, value)
			end
		end
	end

	function tool:SavePrefs(prefs)
		for _, option in ipairs(self.optionList) do
			local value = self.options[option.key]
			if option.transient or option.kind == "button" then
				-- the document's value or an action, not a setting
			elseif option.kind == "bool" then
				prefs:SetBool(PrefKey(option), value)
			elseif option.kind == "float" then
				prefs:SetFloat(PrefKey(option), value)
			else
				prefs:SetInt(PrefKey(option), value)
			end
		end
	end

	function tool:DoLayout(si, layout)
		self.widgets = {}
		layout:PushH(PF.GUI.ALIGN_CENTER)
		for _, option in ipairs(self.optionList) do
			local label = ZV_Tools.Text(option.label)
			local widget
			if option.kind == "bool" then
				widget = PF.GUI.CheckBox(label, option.message)
			elseif option.kind == "choice" then
				layout:AddChild(PF.GUI.StaticText(label))
				widget = PF.GUI.PopupMenu(120, true)
				local menu = PF.GUI.Menu(label)
				for i, choice in ipairs(option.choices) do
					menu:AddItem(ZV_Tools.Text(choice), 0, option.message + i - 1)
				end
				widget:SetMenu(menu)
			elseif option.kind == "button" then
				widget = PF.GUI.Button(label, option.message)
			elseif option.kind == "text" then
				widget = PF.GUI.TextControl(0, "000000000000", option.message, PF.GUI.FIELD_TEXT, label)
			elseif option.kind == "int" then
				widget = PF.GUI.TextControl(0, "00000", option.message, PF.GUI.FIELD_INT, label)
			else
				-- room for a sign, three whole digits and the four decimals a float field shows
				widget = PF.GUI.TextControl(0, "-000.0000", option.message, PF.GUI.FIELD_FLOAT, label)
			end
			layout:AddChild(widget)
			self.widgets[option.key] = widget
		end
		layout:Pop()
	end

	function tool:UpdateWidgets(si)
		if self.widgets == nil then
			return
		end
		for _, option in ipairs(self.optionList) do
			local widget = self.widgets[option.key]
			local value = self.options[option.key]
			if option.transient then
				value = self:TransientValue(si, option.key)
			end
			if option.kind == "button" then
				-- nothing to show
			elseif option.kind == "choice" then
				widget:Menu():UncheckAll()
				widget:Menu():SetChecked(option.message + value - 1, true)
				widget:Redraw()
			else
				widget:SetValue(value)
			end
		end
	end

	function tool:HandleMessage(si, view, message)
		for _, option in ipairs(self.optionList) do
			local widget = self.widgets ~= nil and self.widgets[option.key] or nil
			if option.kind == "button" then
				if message == option.message then
					self:Pressed(si, view, option.key)
				end
			elseif option.kind == "choice" then
				if message >= option.message and message < option.message + #option.choices then
					self:SetOption(option.key, message - option.message + 1)
				end
			elseif message == option.message and widget ~= nil and option.transient
					and (option.kind == "text" or option.kind == "bool") then
				self:ApplyOption(si, option.key, widget:Value())
			elseif message == option.message and widget ~= nil and option.kind == "bool" then
				self:SetOption(option.key, widget:Value())
			elseif message == option.message and widget ~= nil then
				-- A field that holds no number is refused: the bar shows the value again.
				local typed = ZV_Tools.TypedNumber(widget:Value())
				if typed ~= nil and option.transient then
					self:ApplyOption(si, option.key, typed)
				elseif typed ~= nil then
					self:SetOption(option.key, typed)
				end
			end
		end
		self:UpdateWidgets(si)
	end
end

-- The number a field's text begins with, as the field reads it (blanks and a
-- plus sign before it skipped, anything after it ignored), or nil when it
-- begins with none or with one too large to be finite.
function ZV_Tools.TypedNumber(text)
	local digits = tostring(text or ""):match("^[ \t]*%+?([-]?[%d%.]+[eE]?[-+]?%d*)")
	if digits == nil then
		return nil
	end
	for length = #digits, 1, -1 do
		local value = tonumber(digits:sub(1, length))
		if value ~= nil then
			return (value == value and math.abs(value) ~= math.huge) and value or nil
		end
	end
	return nil
end

-- Makes `tool` one that works whatever layer is current, as the tools of
-- the whole document and of the view do.
function ZV_Tools.WorksOnAnyLayer(tool)
	function tool:IsEnabled(si)
		return si.document ~= nil
	end

	function tool:IsRelevant(si)
		return true
	end
end

-- --- The camera tools ---

-- Makes `tool` a camera tool: a drag changes the camera channel `channel` of
-- the document ("fCameraTrack", "fCameraZoom", "fCameraRoll" or
-- "fCameraPanTilt") by `Change(si, start, dx, dy, ev)`, from the value at the
-- press and the drag in screen pixels (y down), keying it at the current
-- frame as one undo step. `fields` are the channel's parts shown in the bar.
function ZV_Tools.CameraTool(tool, key, channel, fields, Change)
	local options = {}
	for _, field in ipairs(fields) do
		options[#options + 1] = {key = field.key, kind = "float", transient = true, label = field.label}
	end
	ZV_Tools.Options(tool, "PF_" .. key, options)
	ZV_Tools.WorksOnAnyLayer(tool)

	function tool:OnMouseDown(si, ev)
		self.start = ZV_Tools.CameraValue(si.document[channel], si.frame, #fields)
		self.startPt = {ev.pt.x, ev.pt.y}
		si.document:PrepUndo(nil)
	end

	function tool:OnMouseMoved(si, ev)
		if self.start == nil then
			return
		end
		local value = Change(si, self.start, ev.pt.x - self.startPt[1], ev.pt.y - self.startPt[2], ev)
		ZV_Tools.SetCameraValue(si.document[channel], si.frame, value)
		si.document:SetDirty()
		if si.view ~= nil then
			si.view:DrawMe()
		end
	end

	function tool:OnMouseUp(si, ev)
		if self.start ~= nil then
			self:OnMouseMoved(si, ev)
			self.start = nil
			si:UpdateUI()
		end
	end

	function tool:TransientValue(si, name)
		local value = ZV_Tools.CameraValue(si.document[channel], si.frame, #fields)
		for i, field in ipairs(fields) do
			if field.key == name then
				return field.shown and field.shown(value[i]) or value[i]
			end
		end
		return 0
	end

	function tool:ApplyOption(si, name, typed)
		local value = ZV_Tools.CameraValue(si.document[channel], si.frame, #fields)
		for i, field in ipairs(fields) do
			if field.key == name then
				value[i] = field.kept and field.kept(typed) or typed
			end
		end
		si.document:PrepUndo(nil)
		ZV_Tools.SetCameraValue(si.document[channel], si.frame, value)
		si.document:SetDirty()
		si:UpdateUI()
	end
end

-- A camera channel's value at `frame` as a list of `count` numbers.
function ZV_Tools.CameraValue(channel, frame, count)
	local v = channel:GetValue(frame)
	if count == 1 then
		return {v}
	elseif count == 3 then
		return {v.x, v.y, v.z}
	end
	return {v.x, v.y}
end

function ZV_Tools.SetCameraValue(channel, frame, value)
	if #value == 1 then
		channel:SetValue(frame, value[1])
	elseif #value == 2 then
		channel:SetValue(frame, ZV_Tools.Vec(value[1], value[2]))
	else
		channel:SetValue(frame, ZV_Tools.Vec3(value[1], value[2], value[3]))
	end
end

-- --- Geometry of curves and shapes ---

-- How many straight pieces stand for one curve segment in hit tests.
local kPiecesPerSegment = 32

-- Four vectors the control points are read into, made once.
local controls = nil

-- A segment's four control points as numbers: x1, y1, ..., x4, y4.
local function ControlNumbers(curve, segment)
	if controls == nil then
		controls = {ZV_Tools.Vec(0, 0), ZV_Tools.Vec(0, 0), ZV_Tools.Vec(0, 0), ZV_Tools.Vec(0, 0)}
	end
	local c = controls
	curve:GetControlPoints(segment, c[1], c[2], c[3], c[4], true)
	return {c[1].x, c[1].y, c[2].x, c[2].y, c[3].x, c[3].y, c[4].x, c[4].y}
end

-- The point at `t` of the cubic with control numbers `k`.
local function Bezier(k, t)
	local u = 1 - t
	local a, b, c, d = u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t
	return a * k[1] + b * k[3] + c * k[5] + d * k[7], a * k[2] + b * k[4] + c * k[6] + d * k[8]
end

-- The course of a segment in straight pieces, from its control numbers: a
-- list of {x, y} from its start to its end, backwards with `reversed`.
local function Course(k, reversed)
	local points = {}
	local n = kPiecesPerSegment
	for i = 0, n do
		local t = i / n
		if reversed then
			t = 1 - t
		end
		local x, y = Bezier(k, t)
		points[#points + 1] = {x, y}
	end
	return points
end

-- The points of segment `segment` of `curve`, flattened: a list of {x, y}
-- from the segment's start to its end.
function ZV_Tools.FlattenSegment(curve, segment)
	return Course(ControlNumbers(curve, segment), false)
end

-- The flattened edges of a shape: one list of points per edge.
function ZV_Tools.ShapeEdges(mesh, shape)
	local edges = {}
	for e = 0, shape:CountEdges() - 1 do
		local curveID, segment = shape:GetEdge(e, 0, 0)
		local curve = mesh:Curve(curveID)
		if curve ~= nil and segment < curve:CountSegments() then
			edges[#edges + 1] = ZV_Tools.FlattenSegment(curve, segment)
		end
	end
	return edges
end

-- Whether `where` lies inside the flattened edges by the even-odd rule, the
-- rule shapes are filled by; the edges need not be in order.
function ZV_Tools.InsideEdges(edges, where)
	local inside = false
	local x, y = where.x, where.y
	for _, points in ipairs(edges) do
		for i = 1, #points - 1 do
			local ax, ay = points[i][1], points[i][2]
			local bx, by = points[i + 1][1], points[i + 1][2]
			if (ay > y) ~= (by > y) and x < (bx - ax) * (y - ay) / (by - ay) + ax then
				inside = not inside
			end
		end
	end
	return inside
end

-- The distance from `where` to the nearest of the flattened edges.
function ZV_Tools.DistanceToEdges(edges, where)
	local best = math.huge
	for _, points in ipairs(edges) do
		for i = 1, #points - 1 do
			local a = {x = points[i][1], y = points[i][2]}
			local b = {x = points[i + 1][1], y = points[i + 1][2]}
			best = math.min(best, ZV_Tools.DistanceToSegment(where, a, b))
		end
	end
	return best
end

-- Whether a press at `where` hits the shape: inside its fill, or within
-- `radius` of its outline.
function ZV_Tools.ShapeHit(mesh, shape, where, radius)
	if shape.fHidden then
		return false
	end
	local edges = ZV_Tools.ShapeEdges(mesh, shape)
	if shape.fHasFill and ZV_Tools.InsideEdges(edges, where) then
		return true
	end
	return ZV_Tools.DistanceToEdges(edges, where) <= radius
end

-- The index of the topmost shape below index `below` (all shapes when nil)
-- that a press at `where` hits, or -1. Later shapes lie on top.
function ZV_Tools.ShapeAt(mesh, where, radius, below)
	local top = below ~= nil and below - 1 or mesh:CountShapes() - 1
	for id = math.min(top, mesh:CountShapes() - 1), 0, -1 do
		if ZV_Tools.ShapeHit(mesh, mesh:Shape(id), where, radius) then
			return id
		end
	end
	return -1
end

-- --- Regions bounded by edges ---

-- The direction a segment leaves its start (or, reversed, its end) in, as
-- the flattened course's first pieces run.
local function LeavingAngle(k, reversed)
	local x0, y0 = Bezier(k, reversed and 1 or 0)
	local step = 2 / kPiecesPerSegment
	local x1, y1 = Bezier(k, reversed and 1 - step or step)
	return math.atan2(y1 - y0, x1 - x0)
end

-- The drawing's visible segments: a list of {from, to, k} (point ids and
-- control numbers) and, for every point id, the directed segments leaving
-- it, each with its far end and the angle it leaves in.
local function SegmentGraph(mesh)
	local segments, out = {}, {}
	local function Leave(from, to, segment, reversed)
		out[from] = out[from] or {}
		out[from][#out[from] + 1] = {to = to, segment = segment, reversed = reversed,
			angle = LeavingAngle(segment.k, reversed)}
	end
	for c = 0, mesh:CountCurves() - 1 do
		local curve = mesh:Curve(c)
		local count = curve:CountPoints()
		for s = 0, curve:CountSegments() - 1 do
			local a = mesh:PointID(curve:Point(s))
			local b = mesh:PointID(curve:Point((s + 1) % count))
			if curve:IsSegmentOn(s) and a ~= b then
				local segment = {from = a, to = b, k = ControlNumbers(curve, s)}
				segments[#segments + 1] = segment
				Leave(a, b, segment, false)
				Leave(b, a, segment, true)
			end
		end
	end
	return segments, out
end

-- The segments a ray from `where` to the right crosses, nearest first, each
-- in the direction that runs upwards there (so that `where` lies on its
-- left): {x, from, to} with start and end point ids. Segments whose control
-- box misses the ray are not flattened.
local function Crossings(segments, where)
	local crossings = {}
	for _, segment in ipairs(segments) do
		local k = segment.k
		local low, high = math.min(k[2], k[4], k[6], k[8]), math.max(k[2], k[4], k[6], k[8])
		local right = math.max(k[1], k[3], k[5], k[7])
		if low <= where.y and high >= where.y and right > where.x then
			local p = Course(k, false)
			for i = 1, #p - 1 do
				local ay, by = p[i][2], p[i + 1][2]
				if (ay <= where.y) ~= (by <= where.y) then
					local x = p[i][1] + (p[i + 1][1] - p[i][1]) * (where.y - ay) / (by - ay)
					if x > where.x then
						local upwards = ay <= where.y
						crossings[#crossings + 1] = {x = x, from = upwards and segment.from or segment.to,
							to = upwards and segment.to or segment.from}
					end
				end
			end
		end
	end
	table.sort(crossings, function(a, b) return a.x < b.x end)
	return crossings
end

-- Twice the signed area a loop of flattened segments encloses (positive
-- counter-clockwise).
function ZV_Tools.LoopArea(courses)
	local area = 0
	for _, p in ipairs(courses) do
		for i = 1, #p - 1 do
			area = area + p[i][1] * p[i + 1][2] - p[i + 1][1] * p[i][2]
		end
	end
	return area
end

-- The loop that starts with the segment from `from` to `to` and keeps its
-- region on its left: at every point it takes the first segment clockwise
-- from the one it came by. Its point ids and flattened courses, or nil.
local function Walk(graph, limit, from, to)
	local startFrom, startTo = from, to
	local loop, courses = {}, {}
	for _ = 1, 2 * limit do
		local edge = nil
		for _, candidate in ipairs(graph[from]) do
			if candidate.to == to then
				edge = candidate
				break
			end
		end
		loop[#loop + 1] = from
		courses[#courses + 1] = Course(edge.segment.k, edge.reversed)
		local back = LeavingAngle(edge.segment.k, not edge.reversed)
		local nextTo, smallest = nil, math.huge
		for _, candidate in ipairs(graph[to]) do
			local turn = (back - candidate.angle) % (2 * math.pi)
			if turn < 1e-9 then
				turn = 2 * math.pi  -- back the same way only at a dead end
			end
			if turn < smallest then
				nextTo, smallest = candidate.to, turn
			end
		end
		from, to = to, nextTo
		if from == startFrom and to == startTo then
			return loop, courses
		end
	end
	return nil
end

-- The point ids round the smallest region of the drawing's segments that
-- holds `where` and the loop's flattened courses, or nil when it lies in no
-- closed region.
function ZV_Tools.RegionAround(mesh, where)
	local segments, graph = SegmentGraph(mesh)
	for _, crossing in ipairs(Crossings(segments, where)) do
		local loop, courses = Walk(graph, #segments, crossing.from, crossing.to)
		if loop ~= nil and ZV_Tools.LoopArea(courses) > 0 and ZV_Tools.InsideEdges(courses, where) then
			return loop, courses
		end
		-- a loop turning the other way bounds something `where` lies outside of: look further right
	end
	return nil
end

-- The point ids of the closed curves apart from the loop that lie inside
-- its courses without holding `where`: the holes of the loop's region.
function ZV_Tools.HolesIn(mesh, loop, courses, where)
	local onLoop = {}
	for _, id in ipairs(loop) do
		onLoop[id] = true
	end
	local holes = {}
	for c = 0, mesh:CountCurves() - 1 do
		local curve = mesh:Curve(c)
		local ids, apart = {}, curve.fClosed
		for i = 0, curve:CountPoints() - 1 do
			local id = mesh:PointID(curve:Point(i))
			ids[#ids + 1] = id
			apart = apart and not onLoop[id]
		end
		if apart and #ids > 0 and ZV_Tools.InsideEdges(courses, mesh:Point(ids[1]).fPos) then
			local own = {}
			for s = 0, curve:CountSegments() - 1 do
				own[#own + 1] = ZV_Tools.FlattenSegment(curve, s)
			end
			if not ZV_Tools.InsideEdges(own, where) then
				for _, id in ipairs(ids) do
					holes[#holes + 1] = id
				end
			end
		end
	end
	return holes
end

-- The curve id and segment of the segment nearest `where` within `radius`,
-- or nil.
function ZV_Tools.SegmentNear(mesh, where, radius)
	local best, bestCurve, bestSegment = radius, nil, nil
	for c = 0, mesh:CountCurves() - 1 do
		local curve = mesh:Curve(c)
		for s = 0, curve:CountSegments() - 1 do
			local d = ZV_Tools.DistanceToEdges({ZV_Tools.FlattenSegment(curve, s)}, where)
			if d <= best then
				best, bestCurve, bestSegment = d, c, s
			end
		end
	end
	return bestCurve, bestSegment
end

-- The ids of the selected points.
function ZV_Tools.SelectedPoints(mesh)
	local ids = {}
	for id = 0, mesh:CountPoints() - 1 do
		if mesh:Point(id).fSelected then
			ids[#ids + 1] = id
		end
	end
	return ids
end

-- The points a press at `where` works on: those within `radius`, else the
-- selected ones.
function ZV_Tools.PointsNearOrSelected(mesh, where, radius)
	local ids = ZV_Tools.PointsNear(mesh, where, radius)
	return #ids > 0 and ids or ZV_Tools.SelectedPoints(mesh)
end

-- The ids of the visible points within `radius` of `where`.
function ZV_Tools.PointsNear(mesh, where, radius)
	local ids = {}
	for id = 0, mesh:CountPoints() - 1 do
		local point = mesh:Point(id)
		local d = point.fPos - where
		if not point.fHidden and d:Mag() <= radius then
			ids[#ids + 1] = id
		end
	end
	return ids
end

-- --- The workspace tools ---

-- Makes `tool` a workspace tool: it changes the view alone, so it keys
-- nothing and makes no undo step. `options` come before the bar's Reset,
-- which fits the document's frame in the view again.
function ZV_Tools.WorkspaceTool(tool, key, options)
	options[#options + 1] = {key = "reset", kind = "button", label = "/Scripts/Tool/Workspace/Reset=Reset"}
	ZV_Tools.Options(tool, "PF_" .. key, options)
	ZV_Tools.WorksOnAnyLayer(tool)

	function tool:Pressed(si, view, name)
		if view ~= nil then
			view:ResetView(2)
			view:DrawMe()
		end
	end
end
