// SPDX-License-Identifier: GPL-3.0-or-later
// Streams per-key colours to the lighting SDK server as a lighting program does: the per-key
// mode once, then every key's colour FRAME_MS apart, until stopped. Connects again when the
// server drops it (the keyboard was unplugged) and counts the frames it sent.
//   node stream-client.js PORT [FRAME_MS]
"use strict"
const { Client } = require("openrgb-sdk")

const port = Number(process.argv[2])
const frameMs = Number(process.argv[3] || 50)
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms))
let frames = 0
let reconnects = 0

process.on("SIGTERM", () => {
	console.log(JSON.stringify({ frames, reconnects }))
	process.exit(0)
})

async function stream() {
	const client = new Client("vexlo soak", port, "127.0.0.1")
	await client.connect()
	try {
		while ((await client.getControllerCount()) < 1) await sleep(200)
		const device = await client.getControllerData(0)
		client.setCustomMode(0)
		for (let step = 0; ; step++) {
			client.updateLeds(
				0,
				device.leds.map((_, i) => ({ red: (i + step) % 256, green: (step * 3) % 256, blue: (i * 7) % 256 }))
			)
			frames++
			if (step % 20 === 0) await client.getControllerCount() // a round trip now and then
			await sleep(frameMs)
		}
	} finally {
		client.disconnect()
	}
}

async function main() {
	for (;;) {
		try {
			await stream()
		} catch (e) {
			reconnects++
			await sleep(500)
		}
	}
}

main()
