#!/usr/bin/env ruby
# Orvex CLI and MCP bridge.
# Installed by Orvex. Safe to replace on app updates.
#
# Reads the tabs the application publishes in its tool folder and asks it for actions by
# dropping request files there; "orvex mcp" serves the same as an MCP server over standard
# input and output. Needs Ruby's standard library only, and secret-tool (libsecret) for the
# access token that pairing stored in the keyring.

# MCP hosts start this program with a bare environment, so the locale is often unset and Ruby
# would fall back to US-ASCII and fail on the first tab title or path outside ASCII.
Encoding.default_external = Encoding::UTF_8
Encoding.default_internal = nil
$stdin.set_encoding(Encoding::UTF_8)
$stdout.set_encoding(Encoding::UTF_8)
ARGV.map! { |argument| argument.dup.force_encoding(Encoding::UTF_8) }

require 'base64'
require 'fileutils'
require 'io/wait'
require 'json'
require 'securerandom'

def data_home
  value = ENV['XDG_DATA_HOME'].to_s
  # The XDG rules ignore relative paths.
  return File.expand_path(value) if value.start_with?('/')

  File.join(Dir.home, '.local', 'share')
end

ROOT = File.join(data_home, 'Orvex', 'Tools')
STATE = File.join(ROOT, 'state.json')
REQUESTS = File.join(ROOT, 'requests')
RESPONSES = File.join(ROOT, 'responses')
CLIENT_ID = 'orvex-cli'
KEYCHAIN_SERVICE = 'app.tidewell.Tidewell.tool-access'
DEFAULT_TIMEOUT = 3.0
# How long the keyring may take to answer (an unlock prompt may be showing).
KEYRING_TIMEOUT = 25.0

class OrvexError < StandardError; end

# ---------------------------------------------------------------------------------------------
# The tool folder, the state and the tabs

# A symbolic link standing at one of the folders is refused, never followed: the request would
# carry the access token to wherever it points.
def ensure_dirs
  FileUtils.mkdir_p(File.dirname(ROOT))
  [ROOT, REQUESTS, RESPONSES].each do |folder|
    begin
      Dir.mkdir(folder, 0o700)
    rescue Errno::EEXIST
      nil
    end
    raise OrvexError, "#{folder} is a symbolic link; Orvex never follows links in its tool folder." if File.symlink?(folder)
    raise OrvexError, "#{folder} is not a folder." unless File.directory?(folder)

    File.open(folder, File::RDONLY | File::NOFOLLOW) { |opened| opened.chmod(0o700) }
  end
end

def read_state
  raise OrvexError, 'Orvex is not publishing tool state yet. Open Orvex first.' unless File.file?(STATE)

  JSON.parse(File.read(STATE, encoding: 'UTF-8'))
end

# A tab by selector, by the rule the application resolves a request's tab with (see the README),
# so that what the client reads and what the application writes to are one tab: nothing or
# "selected" is the selected tab; a whole number, the tab at that position from 1; then a tab's
# whole id (any letter case); a tab's exact title; the start of a tab's id (any letter case). A
# title or an id start that more than one tab has is refused.
def selected_tab(state, selector)
  tabs = state['tabs'] || []
  text = selector.to_s.strip
  return tabs.find { |tab| tab['isSelected'] == true } || tabs.first if text.empty? || text == 'selected'
  # A whole number is a position, never the start of an id: "9" with three tabs is no tab.
  return tabs.find { |tab| tab['index'] == text.to_i } if text.match?(/\A[+-]?[0-9]+\z/)

  lower = text.downcase
  exact = tabs.find { |tab| tab['id'].to_s.downcase == lower }
  return exact if exact

  [->(tab) { tab['title'] == text }, ->(tab) { tab['id'].to_s.downcase.start_with?(lower) }].each do |rule|
    matches = tabs.select(&rule)
    raise OrvexError, "More than one Orvex tab matched #{text.inspect}. Name the tab by its index or id." if matches.length > 1
    return matches.first if matches.length == 1
  end
  nil
end

def require_tab(state, selector)
  tab = selected_tab(state, selector)
  raise OrvexError, "No Orvex tab matched #{selector.inspect}." unless tab

  tab
end

def character_limit(limit)
  return nil if limit.nil?
  return limit.to_i if limit.is_a?(Numeric)

  limit.to_s.to_i
end

def tail_chars(text, limit)
  text = text.to_s
  limit = character_limit(limit)
  return text if limit.nil?
  return '' if limit <= 0
  return text if text.length <= limit

  text[-limit..]
end

def text_payload(state, tab, field, limit)
  text = tab[field].to_s
  tail = tail_chars(text, limit)
  limit = character_limit(limit)
  {
    'schemaVersion' => state['schemaVersion'],
    'app' => state['app'],
    'version' => state['version'],
    'snapshotSequence' => state['snapshotSequence'],
    'tabID' => tab['id'],
    'shellName' => tab['shellName'],
    'currentDirectory' => tab['currentDirectory'],
    'selectedTabID' => state['selectedTabID'],
    'field' => field,
    'text' => tail,
    'textCharacters' => text.length,
    'returnedCharacters' => tail.length,
    'limit' => limit,
    'truncated' => !limit.nil? && text.length > limit
  }
end

TAB_SUMMARY_KEYS = %w[id index title subtitle currentDirectory shellName sessionTunnelStatus isSelected state
                      columns rows updatedAt].freeze

def tab_summaries(state)
  (state['tabs'] || []).map do |tab|
    TAB_SUMMARY_KEYS.each_with_object({}) { |key, summary| summary[key] = tab[key] if tab.key?(key) }
  end
end

def tabs_payload(state)
  {
    'schemaVersion' => state['schemaVersion'],
    'app' => state['app'],
    'version' => state['version'],
    'snapshotSequence' => state['snapshotSequence'],
    'selectedTabID' => state['selectedTabID'],
    'tabs' => tab_summaries(state)
  }
end

def session_tunnels_payload(state)
  tunnels = (state['tabs'] || []).select { |tab| tab['sessionTunnelStatus'] }.map do |tab|
    tab['sessionTunnelStatus'].merge('tabID' => tab['id'], 'tabIndex' => tab['index'],
                                     'tabTitle' => tab['title'], 'tabShellName' => tab['shellName'])
  end
  {
    'schemaVersion' => state['schemaVersion'],
    'app' => state['app'],
    'version' => state['version'],
    'snapshotSequence' => state['snapshotSequence'],
    'selectedTabID' => state['selectedTabID'],
    'sessionTunnels' => tunnels
  }
end

def session_tunnel_presets_payload(state)
  {
    'schemaVersion' => state['schemaVersion'],
    'snapshotSequence' => state['snapshotSequence'],
    'app' => state['app'],
    'version' => state['version'],
    'sessionTunnelPresets' => state['sessionTunnelPresets'] || []
  }
end

# ---------------------------------------------------------------------------------------------
# Command blocks and their query

QUERY_FILTERS = {
  'risk' => 'risk', 'risk_level' => 'risk',
  'state' => 'lifecycle', 'lifecycle' => 'lifecycle', 'lifecycle_state' => 'lifecycle',
  'boundary' => 'boundary', 'boundary_confidence' => 'boundary'
}.freeze

QUERY_VALUES = {
  'risk' => {
    'read_only' => 'read_only', 'readonly' => 'read_only', 'read' => 'read_only',
    'mutating' => 'mutating', 'mutation' => 'mutating', 'write' => 'mutating',
    'dangerous' => 'dangerous', 'danger' => 'dangerous', 'destructive' => 'dangerous',
    'unknown' => 'unknown', 'unclear' => 'unknown'
  },
  'lifecycle' => {
    'running' => 'running',
    'succeeded' => 'succeeded', 'success' => 'succeeded', 'ok' => 'succeeded',
    'failed' => 'failed', 'failure' => 'failed', 'error' => 'failed',
    'interrupted' => 'interrupted', 'interrupt' => 'interrupted',
    'superseded' => 'superseded',
    'completed_unknown_status' => 'completed_unknown_status', 'unknown' => 'completed_unknown_status'
  },
  'boundary' => { 'high' => 'high', 'medium' => 'medium', 'med' => 'medium', 'low' => 'low' }
}.freeze

BLOCK_FIELDS = { 'risk' => 'commandRiskLevel', 'lifecycle' => 'commandLifecycleState',
                 'boundary' => 'commandBoundaryConfidence' }.freeze

def parse_command_query(query)
  filters = { 'risk' => [], 'lifecycle' => [], 'boundary' => [], 'text' => [] }
  query.to_s.split(/\s+/).reject(&:empty?).each do |token|
    key, value = token.split(':', 2)
    filter = QUERY_FILTERS[key.to_s.downcase]
    normalized = value.to_s.downcase.tr('-', '_')
    stored = filter && !value.to_s.empty? ? QUERY_VALUES[filter][normalized] : nil
    if stored
      filters[filter] << stored
    else
      filters['text'] << token
    end
  end
  filters
end

def block_search_text(block)
  parts = []
  %w[command workingDirectory outputTail].each { |key| parts << block[key].to_s if block.key?(key) }
  parts << JSON.generate(block['outputSummary']) if block.key?('outputSummary')
  %w[commandLifecycleState commandRiskLevel].each { |key| parts << block[key].to_s if block.key?(key) }
  parts << Array(block['commandRiskReasons']).join(' ') if block.key?('commandRiskReasons')
  %w[commandStartSource completionSource commandBoundaryConfidence].each do |key|
    parts << block[key].to_s if block.key?(key)
  end
  parts << Array(block['commandBoundaryReasons']).join(' ') if block.key?('commandBoundaryReasons')
  parts.join("\n").downcase
end

def block_passes(block, filters)
  BLOCK_FIELDS.each do |filter, field|
    next if filters[filter].empty?
    return false unless filters[filter].include?(block[field])
  end
  text = block_search_text(block)
  filters['text'].all? { |term| text.include?(term.downcase) }
end

def commands_payload(state, tab, limit, query)
  blocks = tab['commandBlocks'] || []
  filtered = query.to_s.strip.empty? ? nil : parse_command_query(query)
  limit = character_limit(limit)
  passing = filtered ? blocks.select { |block| block_passes(block, filtered) } : blocks
  commands = passing.map do |block|
    stored = block['outputTail'].to_s
    cut = tail_chars(stored, limit)
    total = block['outputCharacterCount'].is_a?(Numeric) ? block['outputCharacterCount'] : stored.length
    block.merge(
      'outputTailCharacters' => stored.length,
      'outputTailReturnedCharacters' => cut.length,
      'outputTailLimit' => limit,
      'outputTailTruncated' => !limit.nil? && stored.length > limit,
      'outputTailStoredTruncated' => total > stored.length,
      'outputTail' => cut
    )
  end
  {
    'schemaVersion' => state['schemaVersion'],
    'app' => state['app'],
    'version' => state['version'],
    'snapshotSequence' => state['snapshotSequence'],
    'tabID' => tab['id'],
    'shellName' => tab['shellName'],
    'currentDirectory' => tab['currentDirectory'],
    'selectedTabID' => state['selectedTabID'],
    'commandCount' => blocks.length,
    'filteredCommandCount' => passing.length,
    'returnedCommandCount' => passing.length,
    'commandQuery' => filtered ? query : nil,
    'commandQueryFilters' => filtered,
    'outputTailLimit' => limit,
    'diagnostics' => tab['commandDiagnostics'] || {},
    'commands' => commands
  }
end

# ---------------------------------------------------------------------------------------------
# The access token and requests

# secret-tool needs the session bus. MCP hosts often start this program without one in the
# environment; the user's bus then is the socket in the runtime folder.
def keyring_environment
  return {} unless ENV['DBUS_SESSION_BUS_ADDRESS'].to_s.empty?

  runtime = ENV['XDG_RUNTIME_DIR'].to_s
  runtime = "/run/user/#{Process.uid}" if runtime.empty?
  socket = File.join(runtime, 'bus')
  File.socket?(socket) ? { 'DBUS_SESSION_BUS_ADDRESS' => "unix:path=#{socket}" } : {}
end

# The token pairing stored in the Secret Service (base64, as the application writes binary
# items); nil when the client is not paired. A keyring that cannot be asked is an error: the
# token is never read from anywhere else.
def access_token
  output_reader, output_writer = IO.pipe
  error_reader, error_writer = IO.pipe
  begin
    pid = Process.spawn(keyring_environment, 'secret-tool', 'lookup', 'server', KEYCHAIN_SERVICE,
                        'user', CLIENT_ID, 'type', 'base64',
                        in: File::NULL, out: output_writer, err: error_writer)
  rescue SystemCallError
    raise OrvexError, 'secret-tool was not found: install libsecret-tools so the Orvex access token can be read from the keyring.'
  ensure
    output_writer.close
    error_writer.close
  end
  output = +''
  error = +''
  deadline = Process.clock_gettime(Process::CLOCK_MONOTONIC) + KEYRING_TIMEOUT
  status = nil
  streams = [output_reader, error_reader]
  until streams.empty?
    remaining = deadline - Process.clock_gettime(Process::CLOCK_MONOTONIC)
    if remaining <= 0
      Process.kill('TERM', pid)
      Process.wait(pid)
      raise OrvexError, 'The keyring did not answer in time; unlock it and try again.'
    end
    ready = IO.select(streams, nil, nil, remaining)
    next unless ready

    ready.first.each do |stream|
      chunk = stream.read_nonblock(4096, exception: false)
      if chunk.nil?
        streams.delete(stream)
      elsif chunk != :wait_readable
        (stream == output_reader ? output : error) << chunk
      end
    end
  end
  _, status = Process.wait2(pid)
  output_reader.close
  error_reader.close
  if status.success?
    token = Base64.strict_decode64(output.strip).force_encoding(Encoding::UTF_8).strip
    return token.empty? ? nil : token
  end
  # secret-tool says nothing when no item matches: the client is not paired.
  return nil if error.strip.empty?

  raise OrvexError, "The Orvex access token could not be read from the keyring: #{error.strip.lines.first.strip}"
rescue ArgumentError
  raise OrvexError, 'The Orvex access token in the keyring is damaged; pair the client again.'
end

def seconds(value)
  return DEFAULT_TIMEOUT if value.nil?
  return value.to_f if value.is_a?(Numeric)

  value.to_s.to_f
end

REQUEST_KEYS = %w[tab text key directory profile shortcut tunnelName targetHost targetPort localPort].freeze

def now
  Process.clock_gettime(Process::CLOCK_MONOTONIC)
end

# Writes the request (under a temporary name, then moved into place, so the application never
# reads half of it) and waits for its answer.
def send_request(action, fields = {}, timeout = nil)
  wait = seconds(timeout)
  raise OrvexError, 'timeout must be positive.' unless wait.positive?

  ensure_dirs
  id = SecureRandom.uuid
  request = { 'id' => id, 'action' => action }
  REQUEST_KEYS.each { |key| request[key] = fields[key] unless fields[key].nil? }
  # The application refuses a request older than the time its client waits for it.
  request['timeout'] = wait
  request['clientID'] = CLIENT_ID
  token = access_token
  request['authToken'] = token if token
  temporary = File.join(REQUESTS, ".#{id}.part")
  File.open(temporary, File::WRONLY | File::CREAT | File::EXCL, 0o600) { |file| file.write(JSON.generate(request)) }
  File.rename(temporary, File.join(REQUESTS, "#{id}.json"))

  answer = File.join(RESPONSES, "#{id}.json")
  deadline = now + wait
  loop do
    if File.file?(answer)
      response = JSON.parse(File.read(answer, encoding: 'UTF-8'))
      File.delete(answer)
      return response
    end
    break if now >= deadline

    sleep 0.05
  end
  raise OrvexError, 'Orvex did not answer the tool request in time.'
end

def answer_message(response)
  raise OrvexError, (response['error'] || 'request failed') unless response['ok'] == true

  response['message'] || 'ok'
end

# ---------------------------------------------------------------------------------------------
# MCP server

TAB_PROPERTY = { 'type' => 'string', 'description' => 'selected, 1-based index, id prefix, or title' }.freeze
METADATA_RESPONSE = { 'type' => 'boolean', 'description' => 'return JSON response metadata' }.freeze
TIMEOUT_ANSWER = { 'type' => 'number', 'description' => 'seconds to wait for Orvex to answer' }.freeze
TIMEOUT_ACCEPT = { 'type' => 'number', 'description' => 'seconds to wait for Orvex to accept the request' }.freeze

def tool(name, description, properties = {}, required = nil)
  schema = { 'type' => 'object', 'properties' => properties }
  schema['required'] = required if required
  { 'name' => name, 'description' => description, 'inputSchema' => schema }
end

TOOLS = [
  tool('list_tabs', 'List Orvex tabs and their ids, titles, selection state, size, working directory, and detected shell name.',
       { 'metadata' => { 'type' => 'boolean', 'description' => 'return schema/version metadata with tabs' } }),
  tool('read_screen', 'Read the latest visible screen from a Orvex tab.',
       { 'tab' => TAB_PROPERTY,
         'chars' => { 'type' => 'integer', 'description' => 'maximum tail characters' },
         'metadata' => { 'type' => 'boolean', 'description' => 'return JSON with truncation metadata' } }),
  tool('read_history', 'Read terminal scrollback/history from a Orvex tab.',
       { 'tab' => { 'type' => 'string' }, 'chars' => { 'type' => 'integer' },
         'metadata' => { 'type' => 'boolean', 'description' => 'return JSON with truncation metadata' } }),
  tool('read_commands',
       'Read recent structured command blocks from a Orvex tab. Query supports risk:, lifecycle:/state:, boundary:, and text terms.',
       { 'tab' => { 'type' => 'string' },
         'chars' => { 'type' => 'integer', 'description' => 'maximum tail characters per command output' },
         'query' => { 'type' => 'string',
                      'description' => 'filter command blocks, for example risk:dangerous lifecycle:failed rm' } }),
  tool('create_tab', 'Create a new local Orvex tab, optionally starting in an existing directory.',
       { 'directory' => { 'type' => 'string', 'description' => 'optional start directory' },
         'timeout' => TIMEOUT_ANSWER, 'metadata' => METADATA_RESPONSE }),
  tool('open_ssh_profile', 'Open a saved Orvex SSH profile in a new tab by display name.',
       { 'profile' => { 'type' => 'string', 'description' => 'saved SSH profile display name' },
         'timeout' => TIMEOUT_ANSWER, 'metadata' => METADATA_RESPONSE }, ['profile']),
  tool('list_session_tunnels', 'List active or recently failed Orvex session tunnels with local and remote endpoints.'),
  tool('start_session_tunnel',
       'Start a Orvex session tunnel through a tab that is already logged into the deepest reachable server. ' \
       'Supply preset with a saved preset id/name, or supply targetHost, targetPort, and localPort. ' \
       'The local listener binds to 127.0.0.1 only.',
       { 'tab' => TAB_PROPERTY,
         'preset' => { 'type' => 'string', 'description' => 'saved preset id, id prefix, or exact name' },
         'name' => { 'type' => 'string', 'description' => 'optional tunnel display name' },
         'targetHost' => { 'type' => 'string', 'description' => 'host reachable from the deepest logged-in server' },
         'targetPort' => { 'type' => 'integer', 'description' => 'remote target TCP port' },
         'localPort' => { 'type' => 'integer', 'description' => 'local 127.0.0.1 listener port on this Mac' },
         'timeout' => TIMEOUT_ACCEPT, 'metadata' => METADATA_RESPONSE }),
  tool('list_session_tunnel_presets',
       'List recently used Orvex session tunnel presets, including id, name, target host/port, local port, last-used time, and use count.'),
  tool('stop_session_tunnel', 'Stop the session tunnel occupying a Orvex tab.',
       { 'tab' => TAB_PROPERTY, 'timeout' => TIMEOUT_ACCEPT, 'metadata' => METADATA_RESPONSE }),
  tool('list_shortcuts',
       'List recorded Orvex terminal shortcuts with ids, titles, event counts, durations, and whether each can be replayed through MCP.',
       { 'timeout' => TIMEOUT_ANSWER }),
  tool('play_shortcut',
       'Replay a recorded Orvex terminal shortcut in a tab. Shortcuts containing protected echo-off input are refused.',
       { 'tab' => TAB_PROPERTY,
         'shortcut' => { 'type' => 'string', 'description' => 'recorded shortcut title' },
         'timeout' => TIMEOUT_ANSWER, 'metadata' => METADATA_RESPONSE }, ['shortcut']),
  tool('send_text', 'Send text to a Orvex tab.',
       { 'tab' => { 'type' => 'string' }, 'text' => { 'type' => 'string' },
         'timeout' => TIMEOUT_ANSWER, 'metadata' => METADATA_RESPONSE }, ['text']),
  tool('send_key', 'Send a named key/control sequence such as enter, ctrl-c, tab, escape, up, down, left, right.',
       { 'tab' => { 'type' => 'string' }, 'key' => { 'type' => 'string' },
         'timeout' => TIMEOUT_ANSWER, 'metadata' => METADATA_RESPONSE }, ['key'])
].freeze

def metadata?(arguments)
  arguments.key?('metadata') && arguments['metadata'] != false && !arguments['metadata'].nil?
end

def request_tool(action, fields, arguments)
  response = send_request(action, fields, arguments['timeout'])
  message = answer_message(response)
  metadata?(arguments) ? JSON.pretty_generate(response) : message
end

def find_preset(state, value)
  key = value.to_s.strip
  return nil if key.empty?

  presets = state['sessionTunnelPresets'] || []
  presets.find { |preset| preset['id'] == key } ||
    presets.find { |preset| preset['id'].to_s.start_with?(key) } ||
    presets.find { |preset| preset['name'] == key } ||
    presets.find { |preset| preset['name'].to_s.downcase == key.downcase }
end

def start_session_tunnel_tool(arguments)
  state = read_state
  preset = nil
  if arguments.key?('preset') && !arguments['preset'].nil?
    preset = find_preset(state, arguments['preset'])
    raise OrvexError, "Session tunnel preset not found: #{arguments['preset']}" unless preset
  end
  source = preset || arguments
  host = source['targetHost'].to_s
  target_port = source['targetPort'].to_i
  local_port = source['localPort'].to_i
  name = arguments.key?('name') ? arguments['name'] : preset && preset['name']
  raise OrvexError, 'start_session_tunnel requires preset or targetHost.' if host.empty?
  raise OrvexError, 'start_session_tunnel requires preset or targetPort.' unless target_port.positive?
  raise OrvexError, 'start_session_tunnel requires preset or localPort.' unless local_port.positive?

  request_tool('start_session_tunnel',
               { 'tab' => arguments['tab'], 'tunnelName' => name, 'targetHost' => host,
                 'targetPort' => target_port, 'localPort' => local_port }, arguments)
end

def call_tool(name, arguments)
  case name
  when 'list_tabs'
    state = read_state
    JSON.pretty_generate(metadata?(arguments) ? tabs_payload(state) : tab_summaries(state))
  when 'read_screen', 'read_history'
    field = name == 'read_screen' ? 'screen' : 'history'
    state = read_state
    tab = require_tab(state, arguments['tab'])
    if metadata?(arguments)
      JSON.pretty_generate(text_payload(state, tab, field, arguments['chars']))
    else
      tail_chars(tab[field], arguments['chars'])
    end
  when 'read_commands'
    state = read_state
    tab = require_tab(state, arguments['tab'])
    JSON.pretty_generate(commands_payload(state, tab, arguments['chars'], arguments['query']))
  when 'create_tab'
    request_tool('create_tab', { 'directory' => arguments['directory'] }, arguments)
  when 'open_ssh_profile'
    request_tool('open_ssh_profile', { 'profile' => arguments.fetch('profile') }, arguments)
  when 'list_session_tunnels'
    JSON.pretty_generate(session_tunnels_payload(read_state))
  when 'list_session_tunnel_presets'
    JSON.pretty_generate(session_tunnel_presets_payload(read_state))
  when 'start_session_tunnel'
    start_session_tunnel_tool(arguments)
  when 'stop_session_tunnel'
    request_tool('stop_session_tunnel', { 'tab' => arguments['tab'] }, arguments)
  when 'list_shortcuts'
    response = send_request('list_shortcuts', {}, arguments['timeout'])
    answer_message(response)
    JSON.pretty_generate(response)
  when 'play_shortcut'
    request_tool('play_shortcut', { 'tab' => arguments['tab'], 'shortcut' => arguments.fetch('shortcut') }, arguments)
  when 'send_text'
    request_tool('input', { 'tab' => arguments['tab'], 'text' => arguments.fetch('text') }, arguments)
  when 'send_key'
    request_tool('send_key', { 'tab' => arguments['tab'], 'key' => arguments.fetch('key') }, arguments)
  end
end

# The server's standard input, buffered so that bytes read past one message stay for the next:
# after a message whose framing was wrong the server looks for where the next one starts
# instead of losing the stream.
class McpInput
  CHUNK_BYTES = 65_536
  # How long a header-framed body may pause before what has come is taken for all the client
  # sent (it announced more than it sent and waits for an answer).
  STALL_SECONDS = 1.0
  # Where a message can start: a header block's first line (also where a body ran into it) or
  # a line that opens a JSON object.
  MESSAGE_START = /content-(?:length|type)[ \t]*:|\n\{/ni
  # The bytes kept from a scan that found no start, for a start split across two reads.
  SCAN_OVERLAP = 64

  def initialize(io)
    @io = io
    @buffer = String.new(encoding: Encoding::BINARY)
    @scanned = 0
  end

  # The next line with its "\n" (without it at the end of input), nil at the end of input, or
  # :oversized when the line is longer than `limit` bytes; such a line is read away to its end.
  def line(limit)
    loop do
      index = @buffer.index("\n", @scanned)
      return take(index + 1) if index && index <= limit
      return oversized if @buffer.bytesize > limit

      @scanned = @buffer.bytesize
      next if fill == :data
      return @buffer.empty? ? nil : take(@buffer.bytesize)
    end
  end

  # `length` bytes, or fewer when the input ends first or pauses while the block says that what
  # has come is complete.
  def bytes(length)
    while @buffer.bytesize < length
      state = fill(STALL_SECONDS)
      break if state == :ended || (state == :stalled && yield(@buffer))
    end
    take([length, @buffer.bytesize].min)
  end

  # Puts bytes back in front of what is still to be read.
  def unread(bytes)
    @buffer = bytes.b + @buffer
    @scanned = 0
  end

  # Drops bytes up to the next place a message can start, looking from byte `from` on (1 after
  # a refused body put back: where that message began is no start). A message starts at byte
  # `before` at the latest, when given (the end of a body the client paused after). False at
  # the end of input.
  def skip_to_message(from: 0, before: nil)
    from = [from, @buffer.bytesize].min
    @buffer = @buffer.byteslice(from..)
    before = [before - from, 0].max if before
    loop do
      position = @buffer =~ MESSAGE_START
      position += 1 if position && @buffer.byteslice(position) == "\n"
      position = before if before && (position.nil? || position > before)
      if position
        @buffer = @buffer.byteslice(position..)
        @scanned = 0
        return true
      end
      @buffer = @buffer.byteslice([@buffer.bytesize - SCAN_OVERLAP, 0].max..)
      next if fill == :data

      @buffer.clear
      return false
    end
  end

  private

  def take(count)
    taken = @buffer.byteslice(0, count)
    @buffer = @buffer.byteslice(count..)
    @scanned = 0
    taken.force_encoding(Encoding::UTF_8)
  end

  def oversized
    @scanned = 0
    loop do
      index = @buffer.index("\n")
      if index
        @buffer = @buffer.byteslice(index + 1..)
        return :oversized
      end
      @buffer.clear
      return :oversized if fill == :ended
    end
  end

  # Reads what the input has: :data, :ended, or :stalled when nothing came within `patience`
  # seconds (nil waits as long as it takes).
  def fill(patience = nil)
    return :stalled if patience && !@io.wait_readable(patience)

    @buffer << @io.readpartial(CHUNK_BYTES).b
    :data
  rescue EOFError
    :ended
  end
end

class McpServer
  TOOL_NAMES = TOOLS.map { |descriptor| descriptor['name'] }.freeze

  def initialize(input, output)
    @input = McpInput.new(input)
    @output = output
    # The framing of answers, chosen by the first message, then kept. The MCP stdio transport
    # delimits messages with newlines, but header framing (Content-Length, as in the Language
    # Server Protocol) is common enough that both are read, each message in the framing it
    # comes in, and answers go out the way the client opened.
    @framing = nil
    # A line read while looking for the end of a header block that turned out to be a message
    # of its own.
    @pending_line = nil
  end

  def serve
    ensure_dirs
    while (message = read_message)
      handle(message)
    end
  end

  private

  # The largest message read. A longer one is refused and skipped unread, so no client can make
  # the server hold more than this; the application takes requests far smaller anyway.
  MAXIMUM_MESSAGE_BYTES = 4 * 1024 * 1024
  # How much of a refused message or header is quoted back in the refusal.
  QUOTED_CHARACTERS = 80
  # JSON-RPC's codes: a message that cannot be parsed, one that is not a request, a method the
  # server does not have, parameters it cannot take, a failure of its own.
  PARSE_ERROR = -32_700
  INVALID_REQUEST = -32_600
  METHOD_NOT_FOUND = -32_601
  INVALID_PARAMS = -32_602
  INTERNAL_ERROR = -32_603
  # A failure the server explains in its own words.
  SERVER_ERROR = -32_000

  # A line that opens a header block names the body's length or type; every other line is a
  # whole message, so a line of JSON that is not an object ([...], null, "x") is refused as one
  # message and never taken for headers that would swallow the requests after it.
  HEADER_BLOCK_START = /\Acontent-(?:length|type)[ \t]*:/i
  # Any header line: a token, a colon.
  HEADER_LINE = /\A[!#$%&'*+.^_`|~0-9A-Za-z-]+[ \t]*:/

  # The next message, or nil at the end of input. A message that cannot be read is answered
  # with a JSON-RPC error (without id: nobody can tell which request it was) and the server
  # goes on with the one after it.
  def read_message
    loop do
      line = read_line
      return nil if line.nil?
      next if line == :oversized
      next refuse(PARSE_ERROR, 'MCP message is not UTF-8 text.') unless line.valid_encoding?

      line = line.strip
      next if line.empty?

      if line.match?(HEADER_BLOCK_START)
        @framing ||= :header
        message = read_framed(line)
      else
        @framing ||= :newline
        message = parse(line)
      end
      return message if message
    end
  end

  # One line of at most MAXIMUM_MESSAGE_BYTES; a longer one is refused and read away
  # (:oversized).
  def read_line
    if @pending_line
      line = @pending_line
      @pending_line = nil
      return line
    end
    line = @input.line(MAXIMUM_MESSAGE_BYTES)
    refuse(INVALID_REQUEST, "MCP message longer than #{MAXIMUM_MESSAGE_BYTES} bytes.") if line == :oversized
    line
  end

  # The body after a header block, or nil when it was refused. A line that is no header ends
  # the block unfinished: the block is refused and the line read as the next message. A body
  # that is not a message is refused and the next message looked for from its second byte on,
  # so a wrong length costs the message it framed and no other.
  def read_framed(first_line)
    length_text = nil
    line = first_line
    loop do
      unless line == :oversized
        name, value = line.split(':', 2)
        length_text = value.strip if value && name.strip.downcase == 'content-length'
      end
      line = read_line
      break if line.nil?
      next if line == :oversized

      line = line.scrub.strip
      break if line.empty?
      next if line.match?(HEADER_LINE)

      @pending_line = line
      return refuse(INVALID_REQUEST, "MCP header block without the empty line that ends it: #{quoted(first_line)}")
    end
    unless length_text&.match?(/\A[0-9]+\z/) && length_text.to_i.positive?
      return refuse(INVALID_REQUEST, "MCP header block without a positive Content-Length: #{quoted(length_text.to_s)}")
    end

    length = length_text.to_i
    if length > MAXIMUM_MESSAGE_BYTES
      # Refused without reading that many bytes: the next message is looked for instead.
      refuse(INVALID_REQUEST, "MCP message of #{length} bytes is longer than #{MAXIMUM_MESSAGE_BYTES} bytes.")
      @input.skip_to_message
      return nil
    end
    body = @input.bytes(length) { |received| complete?(received) }
    short = body.bytesize < length
    message = if short
                refuse(PARSE_ERROR, "MCP message ended after #{body.bytesize} of its #{length} bytes.")
              else
                parse(body)
              end
    return message if message

    @input.unread(body)
    # A body cut short is all the client sent before it waited for the answer: whatever it
    # sends next is a message of its own, also one that follows the body without a line break.
    @input.skip_to_message(from: 1, before: short ? body.bytesize : nil)
    nil
  end

  # Whether a body cut short already holds all the client meant to send: a whole JSON text, or
  # a message after it.
  def complete?(received)
    return true if received.include?("\n{")

    JSON.parse(received.dup.force_encoding(Encoding::UTF_8))
    true
  rescue JSON::ParserError, EncodingError, ArgumentError
    false
  end

  # The request in `text`, or nil when it was refused.
  def parse(text)
    return refuse(PARSE_ERROR, 'MCP message is not UTF-8 text.') unless text.valid_encoding?

    message = begin
      JSON.parse(text)
    rescue JSON::ParserError, EncodingError, ArgumentError => e
      return refuse(PARSE_ERROR, "MCP message is not valid JSON: #{quoted(e.message)}")
    end
    return refuse(INVALID_REQUEST, 'MCP batch requests are not supported.') if message.is_a?(Array)
    return refuse(INVALID_REQUEST, 'MCP message is not a JSON object.') unless message.is_a?(Hash)

    message
  end

  def quoted(text)
    text = text.scrub
    text.length > QUOTED_CHARACTERS ? "#{text[0, QUOTED_CHARACTERS]}…" : text
  end

  # Answers a message that could not be read; always nil.
  def refuse(code, text)
    answer_error(nil, code, text)
    nil
  end

  def answer_error(id, code, text)
    write({ 'jsonrpc' => '2.0', 'id' => id, 'error' => { 'code' => code, 'message' => text } })
  end

  def write(message)
    body = JSON.generate(message)
    if @framing == :header
      @output.write("Content-Length: #{body.bytesize}\r\n\r\n#{body}")
    else
      @output.write("#{body}\n")
    end
    @output.flush
  end

  # Notifications (no id) get no answer, whatever their method.
  def notification?(message)
    return true unless message.key?('id')

    message['id'].nil? && message['method'].to_s.start_with?('notifications/')
  end

  # An error the request itself caused, answered with its JSON-RPC code.
  class RequestError < StandardError
    attr_reader :code

    def initialize(code, message)
      super(message)
      @code = code
    end
  end

  def handle(message)
    id = message['id']
    unless message['method'].is_a?(String)
      # A client's answer to a request of ours carries a result or an error; the server asks
      # nothing, so such a message is dropped. Anything else without a method is no request.
      return if message.key?('result') || message.key?('error')

      return answer_error(id, INVALID_REQUEST, 'MCP request without a method.')
    end
    return if notification?(message)

    params = message.fetch('params', {})
    return answer_error(id, INVALID_PARAMS, 'MCP request params must be an object.') unless params.is_a?(Hash)

    begin
      write({ 'jsonrpc' => '2.0', 'id' => id, 'result' => dispatch(message['method'], params) })
    rescue RequestError => e
      answer_error(id, e.code, e.message)
    rescue OrvexError => e
      answer_error(id, SERVER_ERROR, e.message)
    rescue StandardError => e
      answer_error(id, INTERNAL_ERROR, "Internal error (#{e.class}).")
    end
  end

  def dispatch(method, params)
    case method
    when 'initialize'
      { 'protocolVersion' => '2024-11-05',
        'serverInfo' => { 'name' => 'orvex', 'version' => '@TIDEWELL_APP_VERSION@' },
        'capabilities' => { 'tools' => {} } }
    when 'ping'
      {}
    when 'tools/list'
      { 'tools' => TOOLS }
    when 'tools/call'
      call(params)
    else
      raise RequestError.new(METHOD_NOT_FOUND, "Method not found: #{method}")
    end
  end

  # A failing tool is a tool result marked as an error, so the agent reads why.
  def call(params)
    name = params['name']
    raise RequestError.new(INVALID_PARAMS, 'tools/call needs the name of a tool.') unless name.is_a?(String)
    raise RequestError.new(INVALID_PARAMS, "Unknown tool: #{name}") unless TOOL_NAMES.include?(name)

    arguments = params.fetch('arguments', {}) || {}
    raise RequestError.new(INVALID_PARAMS, 'tools/call arguments must be an object.') unless arguments.is_a?(Hash)
    begin
      text = call_tool(name, arguments)
      { 'content' => [{ 'type' => 'text', 'text' => text }] }
    rescue StandardError => e
      { 'content' => [{ 'type' => 'text', 'text' => e.message }], 'isError' => true }
    end
  end
end

# ---------------------------------------------------------------------------------------------
# Command line

HELP = <<~TEXT
  Orvex CLI

  Commands:
    orvex tabs
    orvex screen [--tab selected|INDEX|ID] [--chars N] [--json]
    orvex history [--tab selected|INDEX|ID] [--chars N] [--json]
    orvex commands [--tab selected|INDEX|ID] [--chars N] [--query QUERY]
    orvex input [--tab selected|INDEX|ID] [--timeout SECONDS] [--json] TEXT
    orvex key [--tab selected|INDEX|ID] [--timeout SECONDS] [--json] enter|ctrl-c|tab|escape|up|down|left|right
    orvex tab [--timeout SECONDS] [--json] [DIRECTORY]
    orvex ssh [--timeout SECONDS] [--json] PROFILE_NAME
    orvex tunnels
    orvex tunnel presets
    orvex tunnel start [--tab selected|INDEX|ID] [--timeout SECONDS] [--json] --target-host HOST --target-port PORT --local-port PORT [--name NAME]
    orvex tunnel stop [--tab selected|INDEX|ID] [--timeout SECONDS] [--json]
    orvex shortcuts [--timeout SECONDS] [--json]
    orvex shortcut [--tab selected|INDEX|ID] [--timeout SECONDS] [--json] SHORTCUT_TITLE
    orvex mcp

  MCP config example:
    {"mcpServers":{"orvex":{"command":"orvex","args":["mcp"]}}}
TEXT

OPTIONS_WITH_VALUE = { '--tab' => :tab, '-t' => :tab, '--chars' => :chars, '-c' => :chars,
                       '--query' => :query, '-q' => :query, '--timeout' => :timeout }.freeze
OPTION_FLAGS = { '--json' => :json }.freeze
TUNNEL_START_OPTIONS = { '--target-host' => :host, '--target-port' => :target_port,
                         '--local-port' => :local_port, '--name' => :name }.freeze

# Reads the options named in `with_value` (each takes the next argument as its value, nil at the
# end) and the flags named in `flags` (true when given) out of `arguments`; the last one given
# wins. Every other argument is handed to the block, in order.
def read_options(arguments, with_value, flags = {})
  options = {}
  index = 0
  while index < arguments.length
    argument = arguments[index]
    if with_value.key?(argument)
      options[with_value[argument]] = arguments[index + 1]
      index += 2
      next
    end
    if flags.key?(argument)
      options[flags[argument]] = true
    else
      yield argument
    end
    index += 1
  end
  options
end

def parse_arguments(arguments)
  words = []
  options = read_options(arguments, OPTIONS_WITH_VALUE, OPTION_FLAGS) { |word| words << word }
  [{ json: false }.merge(options), words]
end

def print_json(document)
  $stdout.write("#{JSON.pretty_generate(document)}\n")
end

def finish_request(response, options)
  if options[:json]
    print_json(response)
    exit 0
  end
  if response['ok'] == true
    $stdout.write("#{response['message'] || 'ok'}\n")
    exit 0
  end
  warn(response['error'] || 'request failed')
  exit 1
end

def print_text(options, field)
  state = read_state
  tab = require_tab(state, options[:tab])
  if options[:json]
    print_json(text_payload(state, tab, field, options[:chars]))
  else
    text = tail_chars(tab[field], options[:chars])
    $stdout.write(text.end_with?("\n") ? text : "#{text}\n")
  end
end

def tunnel_start(words, options)
  fields = read_options(words, TUNNEL_START_OPTIONS) { |word| raise OrvexError, "unknown tunnel start option: #{word}" }
  target_port = fields[:target_port].to_s.to_i
  local_port = fields[:local_port].to_s.to_i
  raise OrvexError, 'tunnel start requires --target-host.' if fields[:host].to_s.empty?
  raise OrvexError, 'tunnel start requires --target-port.' unless target_port.positive?
  raise OrvexError, 'tunnel start requires --local-port.' unless local_port.positive?

  finish_request(send_request('start_session_tunnel',
                              { 'tab' => options[:tab], 'tunnelName' => fields[:name],
                                'targetHost' => fields[:host], 'targetPort' => target_port,
                                'localPort' => local_port }, options[:timeout]), options)
end

def tunnel(words, options)
  subcommand = words.first
  case subcommand
  when 'start' then tunnel_start(words.drop(1), options)
  when 'stop' then finish_request(send_request('stop_session_tunnel', { 'tab' => options[:tab] }, options[:timeout]), options)
  when 'list', nil then print_json(session_tunnels_payload(read_state))
  when 'presets', 'history' then print_json(session_tunnel_presets_payload(read_state))
  else raise OrvexError, "unknown tunnel subcommand: #{subcommand}"
  end
end

def shortcuts(options)
  response = send_request('list_shortcuts', {}, options[:timeout])
  unless response['ok'] == true
    warn(response['error'] || 'request failed')
    exit 1
  end
  return print_json(response) if options[:json]

  (response['shortcuts'] || []).each do |shortcut|
    $stdout.write("#{shortcut['title']}\t#{shortcut['id']}\t#{shortcut['canPlay'] == true ? 'playable' : 'blocked'}\n")
  end
end

def run(arguments)
  command = arguments.first
  options, words = parse_arguments(arguments.drop(1))
  text = words.join(' ')
  case command
  when 'tabs' then print_json(tabs_payload(read_state))
  when 'screen' then print_text(options, 'screen')
  when 'history' then print_text(options, 'history')
  when 'commands'
    state = read_state
    print_json(commands_payload(state, require_tab(state, options[:tab]), options[:chars], options[:query]))
  when 'input'
    raise OrvexError, 'input requires text.' if text.empty?

    finish_request(send_request('input', { 'tab' => options[:tab], 'text' => text }, options[:timeout]), options)
  when 'key'
    raise OrvexError, 'key requires a key name, for example enter or ctrl-c.' if words.empty?

    finish_request(send_request('send_key', { 'tab' => options[:tab], 'key' => words.first }, options[:timeout]), options)
  when 'tab'
    fields = text.empty? ? {} : { 'directory' => text }
    finish_request(send_request('create_tab', fields, options[:timeout]), options)
  when 'ssh'
    raise OrvexError, 'ssh requires a saved SSH profile name.' if text.empty?

    finish_request(send_request('open_ssh_profile', { 'profile' => text }, options[:timeout]), options)
  when 'tunnels' then print_json(session_tunnels_payload(read_state))
  when 'tunnel' then tunnel(words, options)
  when 'shortcuts' then shortcuts(options)
  when 'shortcut'
    raise OrvexError, 'shortcut requires a recorded shortcut title.' if text.empty?

    finish_request(send_request('play_shortcut', { 'tab' => options[:tab], 'shortcut' => text }, options[:timeout]), options)
  when 'mcp' then McpServer.new($stdin, $stdout).serve
  when nil, 'help', '--help', '-h' then $stdout.write(HELP)
  else raise OrvexError, "Unknown command: #{command}"
  end
end

begin
  run(ARGV)
  exit 0
rescue SystemExit
  raise
rescue Interrupt
  exit 130
rescue StandardError => e
  warn(e.message)
  exit 1
end
