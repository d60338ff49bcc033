io.stdout:setvbuf("no")
-- Drives Ardour headless against the built plug-in. ZV_MODE selects the step:
--   create: scan, put the plug-in (VST3 and VST2) on MIDI tracks, list and set parameters,
--           set the tempo, save the session, export a WAV with the transport rolling;
--   verify: load the saved session in a fresh process and read the parameters back;
--   pattern-create: a second session with the plug-in (VST3 and VST2) on two MIDI tracks and
--           the tempo set, saved (its plug-in states are then given a step pattern outside);
--   pattern-export: load that session and export a WAV of the patterns playing.
-- Every result line starts with "ZV " so the runner can read it; any Lua error ends the
-- process with a non-zero exit code instead of leaving it waiting.

local function env(name)
  local v = os.getenv(name)
  assert(v ~= nil and v ~= "", "missing environment variable " .. name)
  return v
end

local function plugin_of(track)
  local proc = track:nth_plugin(0)
  assert(not proc:isnil(), "track has no plug-in")
  return proc, proc:to_insert():plugin(0)
end

local function report_parameters(tag, plugin)
  local count = 0
  for i = 0, plugin:parameter_count() - 1 do
    if plugin:parameter_is_control(i) and plugin:parameter_is_input(i) then
      count = count + 1
    end
  end
  print(string.format("ZV %s count %d", tag, count))
  for _, i in ipairs({ 0, 2, 51, 94 }) do
    print(string.format("ZV %s name %d %s", tag, i, plugin:parameter_label(i)))
  end
end

local function create()
  local session = create_session(env("ZV_SESSION_DIR"), "zelmo", 48000)
  assert(session, "session not created")

  local tempo = tonumber(env("ZV_BPM"))
  local tm = Temporal.TempoMap.fetch_writable()
  tm:set_tempo(Temporal.Tempo(tempo, tempo, 4), Temporal.timepos_t(0))
  Temporal.TempoMap.update(tm)

  local kinds = { { "vst3", ARDOUR.PluginType.VST3 }, { "vst2", ARDOUR.PluginType.LXVST } }
  for _, kind in ipairs(kinds) do
    local info = ARDOUR.LuaAPI.new_plugin_info("Zelmo2 free", kind[2])
    assert(not info:isnil(), "scanner did not find the " .. kind[1] .. " plug-in")
    print("ZV " .. kind[1] .. " found")
    local tracks = session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
                                          ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2),
                                          true, info, nil, nil, 1, kind[1],
                                          ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
    for track in tracks:iter() do
      local proc, plugin = plugin_of(track)
      report_parameters(kind[1], plugin)
      -- Master volume to half and the clock speed to the middle of its range ("1/8"); values
      -- are the host's normalised 0..1.
      ARDOUR.LuaAPI.set_processor_param(proc, 2, 0.5)
      ARDOUR.LuaAPI.set_processor_param(proc, 92, 0.5)
      print(string.format("ZV %s set %f %f", kind[1],
            ARDOUR.LuaAPI.get_processor_param(proc, 2, true),
            ARDOUR.LuaAPI.get_processor_param(proc, 92, true)))
    end
  end

  -- Saved before the export: Ardour's export teardown sometimes crashes.
  session:save_state("", false, false, false, false, false)
  print("ZV saved")

  local export = session:simple_export()
  export:set_range(0, math.floor(48000 * tonumber(env("ZV_SECONDS"))))
  export:set_folder(env("ZV_EXPORT_DIR"))
  export:set_name("render")
  print("ZV exported " .. tostring(export:run_export()))
end

local function verify()
  local session = load_session(env("ZV_SESSION_DIR"), "zelmo")
  assert(session, "session not loaded")
  for _, name in ipairs({ "vst3", "vst2" }) do
    local track = session:route_by_name(name)
    assert(not track:isnil(), "track " .. name .. " missing after reload")
    local proc, plugin = plugin_of(track:to_track())
    report_parameters(name .. "-reloaded", plugin)
    print(string.format("ZV %s-reloaded value %f %f", name,
          ARDOUR.LuaAPI.get_processor_param(proc, 2, true),
          ARDOUR.LuaAPI.get_processor_param(proc, 92, true)))
  end
end

local function add_plugin_tracks(session)
  local kinds = { { "vst3", ARDOUR.PluginType.VST3 }, { "vst2", ARDOUR.PluginType.LXVST } }
  for _, kind in ipairs(kinds) do
    local info = ARDOUR.LuaAPI.new_plugin_info("Zelmo2 free", kind[2])
    assert(not info:isnil(), "scanner did not find the " .. kind[1] .. " plug-in")
    session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
                           ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2),
                           true, info, nil, nil, 1, kind[1],
                           ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
  end
end

local function pattern_create()
  local session = create_session(env("ZV_PATTERN_DIR"), "pattern", 48000)
  assert(session, "pattern session not created")
  local tempo = tonumber(env("ZV_BPM"))
  local tm = Temporal.TempoMap.fetch_writable()
  tm:set_tempo(Temporal.Tempo(tempo, tempo, 4), Temporal.timepos_t(0))
  Temporal.TempoMap.update(tm)
  add_plugin_tracks(session)
  session:save_state("", false, false, false, false, false)
  print("ZV pattern saved")
end

-- Polls `done` every 20 ms until it holds; fails, naming `what`, after 60 s.
local function wait_for(done, what)
  local started = os.time()
  while not done() do
    assert(os.time() - started <= 60, "waited 60 s for " .. what .. ", in vain")
    ARDOUR.LuaAPI.usleep(20000)
  end
end

-- The loudest sample on a route's two audio channels since its meter was last cleared, in dB.
-- A MIDI track's meter lists its MIDI input first (its level reads 0 dB before any MIDI has
-- passed), then the audio channels; the held peak is the one that a clear resets.
local function loudest(route)
  local meter, level = route:peak_meter(), -math.huge
  local first = meter:input_streams():n_midi()
  for c = first, first + 1 do
    level = math.max(level, meter:meter_level(c, ARDOUR.MeterType.MeterMaxPeak))
  end
  return level
end

local function pattern_export()
  local session = load_session(env("ZV_PATTERN_DIR"), "pattern")
  assert(session, "pattern session not loaded")
  -- The restored states reload their samples from the plug-in's timers: the transport rolls in
  -- real time until each plug-in's track has sounded, then stops at the start, and the export
  -- begins once both tracks have gone through a stretch of silence, with nothing ringing.
  local routes = {}
  for _, name in ipairs({ "vst3", "vst2" }) do
    routes[name] = session:route_by_name(name)
    assert(not routes[name]:isnil(), "track " .. name .. " missing")
    routes[name]:peak_meter():reset_max()
  end
  session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
  wait_for(function() return loudest(routes.vst3) > -60 and loudest(routes.vst2) > -60 end, "both plug-ins to sound")
  session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
  -- A locate asked for while the stop still fades out is refused: it is asked for again.
  wait_for(function()
    if session:transport_rolling() or session:transport_sample() ~= 0 then
      session:request_locate(0, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
      return false
    end
    return true
  end, "the transport to stop at the start")
  wait_for(function()
    for _, route in pairs(routes) do route:peak_meter():reset_max() end
    ARDOUR.LuaAPI.usleep(50000)
    return loudest(routes.vst3) < -90 and loudest(routes.vst2) < -90
  end, "both tracks to fall silent")
  local export = session:simple_export()
  -- 32-bit float at the session rate, undithered: silence between the notes stays silence.
  assert(export:set_preset(env("ZV_FLOAT_PRESET")), "no export preset " .. env("ZV_FLOAT_PRESET"))
  export:set_range(0, math.floor(48000 * tonumber(env("ZV_SECONDS"))))
  export:set_folder(env("ZV_PATTERN_EXPORT_DIR"))
  export:set_name("pattern")
  print("ZV pattern exported " .. tostring(export:run_export()))
end

local ok, err = pcall(function()
  AudioEngine:set_backend("None (Dummy)", "", "")
  ARDOUR.config():set_plugin_path_vst3(env("ZV_VST3_DIR"))
  ARDOUR.config():set_plugin_path_lxvst(env("ZV_VST2_DIR"))
  ARDOUR.config():set_conceal_vst2_if_vst3_exists(false)
  local mode = env("ZV_MODE")
  if mode == "create" then create()
  elseif mode == "verify" then verify()
  elseif mode == "pattern-create" then pattern_create()
  else pattern_export() end
end)
if not ok then print("ZV error " .. tostring(err)) end
os.exit(ok and 0 or 1)
