// SPDX-License-Identifier: GPL-3.0-or-later
// Drives the vexlo lighting SDK server with the JavaScript client library openrgb-sdk, as
// a lighting program would: two clients at once, older protocol versions, an effect with
// speed and colour, the per-key mode and per-key colours. Prints what the clients saw as
// one JSON line; the test that runs it compares that and the keyboard's memory.
//   node client-test.js PORT
"use strict"
const { Client } = require("openrgb-sdk")

const port = Number(process.argv[2])
const host = "127.0.0.1"
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms))

async function connect(name, version) {
	const settings = version === undefined ? {} : { forceProtocolVersion: version }
	const client = new Client(name, port, host, settings)
	await client.connect()
	return client
}

// The server finds the keyboard just after it starts listening.
async function waitForKeyboard(client) {
	for (let i = 0; i < 100; i++) {
		if ((await client.getControllerCount()) === 1) return
		await sleep(50)
	}
	throw new Error("the server serves no keyboard")
}

function describeMode(mode) {
	return {
		name: mode.name,
		flags: mode.flagList,
		speedMin: mode.speedMin,
		speedMax: mode.speedMax,
		speed: mode.speed,
		brightnessMin: mode.brightnessMin,
		brightnessMax: mode.brightnessMax,
		brightness: mode.brightness,
		colorMode: mode.colorMode,
		colors: mode.colors,
	}
}

async function main() {
	const report = {}
	const [a, b] = await Promise.all([connect("vexlo test A"), connect("vexlo test B")])
	await waitForKeyboard(a)
	report.protocolVersion = a.protocolVersion

	const device = await a.getControllerData(0)
	report.device = {
		type: device.type,
		name: device.name,
		vendor: device.vendor,
		version: device.version,
		location: device.location,
		modes: device.modes.map(describeMode),
		zones: device.zones.map((z) => ({
			name: z.name,
			type: z.type,
			ledsCount: z.ledsCount,
			height: z.matrix && z.matrix.height,
			width: z.matrix && z.matrix.width,
		})),
		ledNames: device.leds.map((led) => led.name),
		ledSlots: device.leds.map((led) => led.value),
	}

	// Older clients read the same controller in their own protocol version.
	report.versions = {}
	for (const version of [0, 1, 2, 3, 4]) {
		const old = await connect(`vexlo test v${version}`, version)
		const seen = await old.getControllerData(0)
		report.versions[version] = {
			protocolVersion: old.protocolVersion,
			modes: seen.modes.map((m) => m.name),
			leds: seen.leds.length,
			zoneLeds: seen.zones[0].ledsCount,
		}
		old.disconnect()
	}

	// A sets an effect with speed, brightness and colour; B reads it back.
	await a.updateMode(0, {
		name: "Breathing",
		speed: 4,
		brightness: 3,
		colorMode: 2,
		colors: [{ red: 0, green: 128, blue: 255 }],
	})
	await a.getControllerCount() // answered after the update was handled
	const afterMode = await b.getControllerData(0)
	report.seenByB = describeMode(afterMode.modes[afterMode.activeMode])

	// A switches to the per-key mode and paints every key; then B paints one.
	a.setCustomMode(0)
	a.updateLeds(
		0,
		device.leds.map((_, i) => ({ red: i, green: 255 - i, blue: (i * 7) % 256 }))
	)
	await a.getControllerCount()
	b.updateSingleLed(0, 0, { red: 1, green: 2, blue: 3 })
	await b.getControllerCount()
	const afterLeds = await a.getControllerData(0)
	report.afterLeds = {
		activeMode: afterLeds.modes[afterLeds.activeMode].name,
		firstColors: afterLeds.colors.slice(0, 2),
	}

	console.log(JSON.stringify(report))
	a.disconnect()
	b.disconnect()
}

main().catch((error) => {
	console.error((error && error.stack) || String(error))
	process.exit(1)
})
