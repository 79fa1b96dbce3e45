// The game's browser build (build-web/play/) in headless Chromium against a real skarm-server.
import { test } from 'node:test';

test('the browser build is tested here once it exists', { skip: 'the game cases come with the browser build' }, () => {});
