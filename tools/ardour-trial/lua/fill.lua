-- Second process: loads the session (whose <Regions> trial.py has already written), adds the
-- buses and tracks of the description, their plug-ins and parameters, routes them, places a
-- copy of each track's region on its playlist and sets the session range.
local desc = dofile (assert (os.getenv ("HALVO_TRIAL_DESC")))
AudioEngine:set_backend ("None (Dummy)", "", "")
local s = load_session (desc.dir, desc.name)
assert (s, "load_session failed")

local function param_index (pl, title, occurrence, switch_only)
    local seen = 0
    for i = 0, pl:parameter_count () - 1 do
        local _, pd = pl:get_parameter_descriptor (i, ARDOUR.ParameterDescriptor ())
        if pl:parameter_is_input (i) and pl:parameter_label (i) == title and (not switch_only or pd[2].toggled) then
            seen = seen + 1
            if seen == occurrence then return i end
        end
    end
    error ("no parameter '" .. title .. "' #" .. occurrence)
end

-- Parameters are named by their title, "Title#2" for the second of that title, "Title!switch"
-- for the on/off switch of that title; values are normalised (0..1), as Ardour hands VST3
-- parameters.
local function add_plugins (route, plugins)
    for k, p in ipairs (plugins or {}) do
        local proc = ARDOUR.LuaAPI.new_plugin (s, p.name, ARDOUR.PluginType.VST3, "")
        assert (not proc:isnil (), "no plug-in " .. p.name)
        assert (route:add_processor_by_index (proc, k - 1, nil, true) == 0, "cannot add " .. p.name)
        local pl = proc:to_insert ():plugin (0)
        for _, pv in ipairs (p.params or {}) do
            local name = pv[1]
            local switch_only = name:match ("!switch$") ~= nil
            if switch_only then name = name:sub (1, -8) end
            local title, occ = name:match ("^(.-)#(%d+)$")
            if not title then title, occ = name, 1 end
            local i = param_index (pl, title, tonumber (occ), switch_only)
            assert (ARDOUR.LuaAPI.set_processor_param (proc, i, pv[2]), "cannot set " .. pv[1])
            local v = ARDOUR.LuaAPI.get_processor_param (proc, i)
            print ("TRIAL param", route:name (), p.name, pv[1], i, type (v) == "table" and v[1] or v)
        end
    end
end

local function route_to (route, target)
    if not target or target == "master" then return end
    local bus = s:route_by_name (target)
    assert (not bus:isnil (), "no bus " .. target)
    local out = route:output ()
    out:disconnect_all (nil)
    local nin = bus:n_inputs ():n_audio ()
    for c = 0, out:n_ports ():n_audio () - 1 do
        local port = out:audio (c)
        assert (out:connect (port, bus:input ():audio (c % nin):name (), nil) == 0, "cannot connect")
    end
end

for _, b in ipairs (desc.buses or {}) do
    local rl = s:new_audio_route (b.channels or 2, 2, nil, 1, b.name, ARDOUR.PresentationInfo.Flag.AudioBus,
                                  ARDOUR.PresentationInfo.max_order)
    local bus = rl:front ()
    -- The name given is a template ("Bus" becomes "Bus 1").
    bus:set_name (b.name)
    add_plugins (bus, b.plugins)
end
for _, b in ipairs (desc.buses or {}) do
    route_to (s:route_by_name (b.name), b.output)
end

s:begin_reversible_command ("place regions")
for _, t in ipairs (desc.tracks) do
    local tl = s:new_audio_track (1, 2, nil, 1, t.name, ARDOUR.PresentationInfo.max_order,
                                  ARDOUR.TrackMode.Normal, true)
    local track = tl:front ()
    add_plugins (track, t.plugins)
    route_to (track, t.output)
    if t.mute then
        track:mute_control ():set_value (1, PBD.GroupControlDisposition.NoGroup)
    end
    local whole = ARDOUR.RegionFactory.region_by_id (PBD.ID (t.region_id))
    assert (not whole:isnil (), "no region " .. t.region_id)
    local pl = track:playlist ()
    pl:to_stateful ():clear_changes ()
    local r = ARDOUR.RegionFactory.clone_region (whole, true, false)
    pl:add_region (r, Temporal.timepos_t (t.position or 0), 1, false)
    s:add_stateful_diff_command (pl:to_statefuldestructible ())
    print ("TRIAL track", t.name, r:position ():samples (), r:length ():samples ())
end
s:commit_reversible_command (nil)
-- The session range (what the export renders) is written into the file afterwards: nothing
-- here sets it headless.
s:save_state ("", false, false, false, false, false)
for r in s:get_routes ():iter () do
    print ("TRIAL latency", r:name (), r:signal_latency ())
    local i = 0
    while true do
        local proc = r:nth_plugin (i)
        if proc:isnil () then break end
        print ("TRIAL plugin-latency|" .. r:name () .. "|" .. i .. "|" .. proc:name () .. "|" .. proc:signal_latency ())
        i = i + 1
    end
end
print ("TRIAL filled")
