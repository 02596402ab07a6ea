// The page's workers: the planner runs there, so that a long search never
// holds up the page. Requests go to a lane ('plan' for the blocks drawn,
// 'side' for the report and a listing's count), each lane one worker; a
// lane is stopped by ending its worker, and a fresh one is kept warm.
export class WorkerClient {
  constructor(source) {
    // One blob for every worker: the module is a megabyte of text.
    this.url = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
    this.lanes = new Map();
    this.spare = null;
    this.nextId = 1;
  }

  lane(name) {
    if (!this.lanes.has(name)) {
      this.lanes.set(name, { worker: this.spare || this.make(), pending: new Map() });
      this.spare = null;
    }
    return this.lanes.get(name);
  }

  make() {
    const worker = new Worker(this.url);
    worker.onmessage = (event) => {
      const message = event.data;
      for (const lane of this.lanes.values()) {
        if (lane.worker !== worker) continue;
        const job = lane.pending.get(message.id);
        if (!job) return;
        if (message.batch) { if (job.onBatch) job.onBatch(message.batch); return; }
        lane.pending.delete(message.id);
        if (message.error) job.reject(new Error(message.error)); else job.resolve(message);
      }
    };
    return worker;
  }

  // Starts the lane's worker before the first request needs it.
  warm(name) { this.lane(name); }

  request(name, message, onBatch) {
    const lane = this.lane(name);
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      lane.pending.set(id, { resolve, reject, onBatch });
      lane.worker.postMessage(Object.assign({ id }, message));
    });
  }

  // Ends whatever the lane's worker is doing; its requests fail with
  // "stopped". An idle worker is kept.
  stop(name) {
    const lane = this.lanes.get(name);
    if (!lane || !lane.pending.size) return;
    lane.worker.terminate();
    for (const job of lane.pending.values()) job.reject(new Error('stopped'));
    this.lanes.delete(name);
    if (!this.spare) this.spare = this.make();
  }

  // Ends the workers that are doing nothing, with the memory their modules
  // hold (a side being saved needs it); they are made again when asked.
  releaseIdle() {
    for (const [name, lane] of this.lanes) {
      if (lane.pending.size) continue;
      lane.worker.terminate();
      this.lanes.delete(name);
    }
    if (this.spare) { this.spare.terminate(); this.spare = null; }
  }
}
