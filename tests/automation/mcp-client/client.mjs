// An MCP client on the official TypeScript SDK: starts the server given on the command line
// over stdio with a bare environment (as MCP hosts do) and prints what it saw as JSON.
// Usage: node client.mjs COMMAND [ARGS...]; the variables HOME, PATH and XDG_RUNTIME_DIR are
// passed on, nothing else.
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

const [command, ...args] = process.argv.slice(2);
const env = {};
for (const name of ['HOME', 'PATH', 'XDG_RUNTIME_DIR']) {
  if (process.env[name]) env[name] = process.env[name];
}
const transport = new StdioClientTransport({ command, args, env, stderr: 'inherit' });
const client = new Client({ name: 'tidewell-test-client', version: '1.0.0' });
const text = (result) => result.content.map((item) => item.text).join('');

const report = {};
await client.connect(transport);
report.server = client.getServerVersion();
report.capabilities = client.getServerCapabilities();
await client.ping();
report.ping = true;
report.tools = (await client.listTools()).tools.map((tool) => tool.name);
report.tabs = JSON.parse(text(await client.callTool({ name: 'list_tabs', arguments: {} })));
const sent = await client.callTool({ name: 'send_text', arguments: { text: 'echo mcp-$((20+22))\r', timeout: 30 } });
report.sent = { isError: sent.isError ?? false, text: text(sent) };
// The echo reaches the published history within a few state writes.
const deadline = Date.now() + 60000;
report.history = '';
while (Date.now() < deadline && !report.history.includes('mcp-42\n')) {
  report.history = text(await client.callTool({ name: 'read_history', arguments: { chars: 2000 } }));
  await new Promise((resolve) => setTimeout(resolve, 200));
}
const missing = await client.callTool({ name: 'send_key', arguments: {} });
report.missing = { isError: missing.isError ?? false, text: text(missing) };
await client.close();
process.stdout.write(JSON.stringify(report) + '\n');
