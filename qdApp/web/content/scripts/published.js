// Written by tools/regdocs from the apps' published registers: do not edit.
// A register of a fixed slot is its address; one of any slot is [array, index].

export const AlarmAppRegister = Object.freeze({
  logReports: Object.freeze([105, 0]),
  activeReports: Object.freeze([127, 0]),
  newReports: Object.freeze([134, 0]),
  definitionCount: Object.freeze([103, 14]),
  alarmText: Object.freeze([121, 0]),
  operand1: Object.freeze([110, 0]),
  operand2: Object.freeze([111, 0]),
  output: Object.freeze([112, 0]),
  enableRegister: Object.freeze([114, 0]),
  enabled: Object.freeze([103, 15]),
  newCount: Object.freeze([103, 21]),
  newestHighAlarm: Object.freeze([129, 0]),
  activeHighCount: Object.freeze([124, 2]),
  activeMidCount: Object.freeze([124, 3]),
});

export const ChromatographRegister = Object.freeze({
  analysisTime: Object.freeze([112, 0]),
  status: Object.freeze([114, 0]),
  lastPoll: Object.freeze([100, 12]),
  goodPolls: Object.freeze([124, 2]),
  failedPolls: Object.freeze([124, 3]),
});

export const ChromatographSlaveRegister = Object.freeze({
  analysisTime: Object.freeze([101, 0]),
});

export const CommRegister = Object.freeze({
  baudRate: Object.freeze([0, 2]),
  protocol: Object.freeze([0, 6]),
  station: Object.freeze([0, 11]),
  registerFormat: Object.freeze([0, 12]),
  uploadsUnderWay: Object.freeze([0, 16]),
  portType: Object.freeze([0, 22]),
  portSecurity: Object.freeze([0, 37]),
  replyTimeout: Object.freeze([1, 0]),
  counters: Object.freeze([2, 0]),
  modbusFolder: Object.freeze([3, 0]),
  protocolName: Object.freeze([3, 1]),
  portName: Object.freeze([3, 3]),
});

export const ConversionRegister = Object.freeze({
  channelCount: Object.freeze([255, 255]),
  entryName: Object.freeze([8, 0]),
  entryValue: Object.freeze([0, 0]),
  entryLabel: Object.freeze([1, 0]),
});

export const CoriolisRegister = Object.freeze({
  deviceCount: Object.freeze([100, 0]),
  forwardRun: Object.freeze([107, 0]),
  reverseRun: Object.freeze([107, 1]),
  stationAddress: Object.freeze([107, 2]),
  scanEnabled: Object.freeze([107, 3]),
  flowDirection: Object.freeze([108, 0]),
  spareWord1: Object.freeze([108, 1]),
  spareWord2: Object.freeze([108, 2]),
  usUnits: Object.freeze([108, 4]),
  useSerialLink: Object.freeze([108, 5]),
  deviceAlarms: Object.freeze([108, 8]),
  diagnostics: Object.freeze([108, 9]),
  errorLimit: Object.freeze([108, 13]),
  fixedOnError: Object.freeze([108, 14]),
  errorLimitMet: Object.freeze([108, 15]),
  pollCounters: Object.freeze([109, 0]),
  deviceStatus: Object.freeze([109, 9]),
  massFlowRate: Object.freeze([110, 0]),
  forwardMassFlow: Object.freeze([110, 1]),
  reverseMassFlow: Object.freeze([110, 2]),
  spareValue3: Object.freeze([110, 3]),
  spareValue4: Object.freeze([110, 4]),
  meterFactor: Object.freeze([110, 5]),
  dampingPeriod: Object.freeze([110, 8]),
  flowCalFactor: Object.freeze([110, 9]),
  measuredDensity: Object.freeze([110, 38]),
  meterStatus: Object.freeze([110, 39]),
  pressureEffect: Object.freeze([110, 41]),
  calibrationPressure: Object.freeze([110, 42]),
  calibrationValues: Object.freeze([110, 10]),
  fixedMassFlowRate: Object.freeze([110, 44]),
  commStatus: Object.freeze([112, 0]),
  rateUnit: Object.freeze([113, 0]),
  densityUnit: Object.freeze([113, 1]),
});

export const CoriolisRunRegister = Object.freeze({
  flowRegister: Object.freeze([35, 0]),
  massSource: Object.freeze([6, 15]),
});

export const DisplayRegister = Object.freeze({
  heldInput: Object.freeze([0, 4]),
  line: Object.freeze([2, 0]),
});

export const DpRegister = Object.freeze({
  differentialPressureInput: Object.freeze([4, 1]),
  dpHighLimit: Object.freeze([7, 1]),
  dpLowLimit: Object.freeze([7, 2]),
  dpZeroCutoff: Object.freeze([7, 3]),
  orificeDiameter: Object.freeze([7, 8]),
  pipeDiameter: Object.freeze([7, 9]),
  basePressure: Object.freeze([7, 10]),
  baseTemperature: Object.freeze([7, 11]),
  faux: Object.freeze([7, 12]),
  specificHeatRatio: Object.freeze([7, 13]),
  viscosity: Object.freeze([7, 14]),
  orificeReferenceTemperature: Object.freeze([32, 3]),
  pipeReferenceTemperature: Object.freeze([32, 4]),
});

export const EnronRegister = Object.freeze({
  deviceCount: Object.freeze([100, 0]),
});

export const FacilityRegister = Object.freeze({
  facilityName: Object.freeze([100, 1]),
  subFacilityCount: Object.freeze([105, 1]),
  stationCount: Object.freeze([105, 2]),
  appCount: Object.freeze([105, 3]),
  subFacilityNames: Object.freeze([110, 0]),
  subFacilityParents: Object.freeze([113, 0]),
  stationNames: Object.freeze([115, 0]),
  stationParents: Object.freeze([118, 0]),
});

export const GasLiftRegister = Object.freeze({
  state: Object.freeze([0, 5]),
  mode: Object.freeze([1, 0]),
  rateUnits: Object.freeze([1, 13]),
  productionRate: Object.freeze([3, 3]),
  injectionRate: Object.freeze([3, 8]),
  criticalRate: Object.freeze([3, 16]),
  injectionValve: Object.freeze([3, 34]),
});

export const HoldingRegister = Object.freeze({
  arrayCount: Object.freeze([255, 255]),
  arrayName: Object.freeze([252, 0]),
  arraySize: Object.freeze([255, 0]),
});

export const HostRegister = Object.freeze({
  name: Object.freeze([0, 0]),
  station: Object.freeze([0, 1]),
  partNumber: Object.freeze([0, 2]),
});

export const IecRegister = Object.freeze({
  runtimeState: Object.freeze([255, 250]),
  variables: Object.freeze([255, 255]),
  requestsReceived: Object.freeze([255, 230]),
  repliesSent: Object.freeze([255, 232]),
});

export const IoRegister = Object.freeze({
  pulsesThisSecond: Object.freeze([0, 100]),
  pulsesSinceStart: Object.freeze([0, 108]),
  batteryVoltage: Object.freeze([3, 5]),
  chargerVoltage: Object.freeze([3, 6]),
  differentialPressure: Object.freeze([4, 0]),
  staticPressure: Object.freeze([4, 1]),
  temperature: Object.freeze([4, 2]),
  temperatureUnit: Object.freeze([9, 65]),
  dpUnit: Object.freeze([9, 66]),
  pressureUnit: Object.freeze([9, 67]),
});

export const MeterInputs = Object.freeze({
  staticPressure: Object.freeze([4, 0]),
  temperature: Object.freeze([4, 2]),
});

export const Nist14Register = Object.freeze({
  column: Object.freeze([31, 3]),
  propertyOptions: Object.freeze([31, 4]),
  reynoldsNumber: Object.freeze([32, 18]),
  flowingDensity: Object.freeze([32, 19]),
  flowingProperties: Object.freeze([32, 24]),
  baseProperties: Object.freeze([32, 64]),
  baseStatus: Object.freeze([34, 0]),
  flowingStatus: Object.freeze([34, 1]),
  queueDepth: Object.freeze([34, 2]),
});

export const OilTransferRegister = Object.freeze({
  transferState: Object.freeze([0, 4]),
  level: Object.freeze([1, 0]),
  volume: Object.freeze([1, 6]),
  percentFull: Object.freeze([1, 28]),
  transferredToday: Object.freeze([1, 44]),
  tickets: Object.freeze([3, 9]),
  tankCount: Object.freeze([255, 0]),
});

export const OperationsRegister = Object.freeze({
  mathCount: Object.freeze([255, 1]),
  mathDescription: Object.freeze([24, 0]),
  mathResult: Object.freeze([7, 0]),
});

export const PadRegister = Object.freeze({
  padName: Object.freeze([0, 0]),
  wellCount: Object.freeze([1, 1]),
  groupCount: Object.freeze([1, 2]),
  wellName: Object.freeze([0, 101]),
  groupName: Object.freeze([0, 102]),
  wellGroup: Object.freeze([0, 103]),
  plungerState: Object.freeze([1, 118]),
});

export const PidRegister = Object.freeze({
  inControl: Object.freeze([250, 0]),
  control: Object.freeze([250, 2]),
  setpoint: Object.freeze([252, 0]),
  processValue: Object.freeze([252, 19]),
  output: Object.freeze([252, 23]),
  processUnits: Object.freeze([253, 1]),
  outputUnits: Object.freeze([253, 3]),
});

export const PlungerRegister = Object.freeze({
  detectionType: Object.freeze([1, 4]),
  resetController: Object.freeze([1, 8]),
  failReason: Object.freeze([1, 15]),
  openReason: Object.freeze([1, 17]),
  state: Object.freeze([1, 18]),
  arrivalStatus: Object.freeze([1, 22]),
  mainValveOpen: Object.freeze([1, 25]),
  tubeApp: Object.freeze([1, 133]),
  scheduledHold: Object.freeze([1, 80]),
  turnerPressure: Object.freeze([1, 93]),
  shutdownStatus: Object.freeze([1, 134]),
  closeRemotely: Object.freeze([1, 138]),
  statisticsLog: Object.freeze([2, 0]),
  runningLimit: Object.freeze([4, 1]),
  runningTimer: Object.freeze([4, 2]),
  arrivalTimer: Object.freeze([4, 24]),
  arrivalSlow: Object.freeze([4, 26]),
  casing: Object.freeze([5, 5]),
  tubing: Object.freeze([5, 6]),
  tubingLength: Object.freeze([5, 26]),
  tubingDiameter: Object.freeze([5, 27]),
});

export const PulseRegister = Object.freeze({
  pulsesLastSecond: Object.freeze([2, 2]),
  volumeYesterday: Object.freeze([3, 2]),
  total: Object.freeze([3, 3]),
  volumeToday: Object.freeze([3, 4]),
  rate: Object.freeze([3, 8]),
});

export const PumpRegister = Object.freeze({
  pumpCount: Object.freeze([255, 0]),
  eventLogLength: Object.freeze([255, 3]),
  driveType: Object.freeze([100, 1]),
  controlMode: Object.freeze([100, 2]),
  runState: Object.freeze([100, 104]),
  faultState: Object.freeze([100, 107]),
  driveLink: Object.freeze([100, 109]),
  runStateText: Object.freeze([106, 1]),
  pumpName: Object.freeze([106, 0]),
});

export const ShutdownRegister = Object.freeze({
  tripped: Object.freeze([3, 0]),
  systemState: Object.freeze([1, 17]),
  resetCommand: Object.freeze([3, 1]),
  remoteShutdown: Object.freeze([3, 8]),
  aiLoopSize: Object.freeze([1, 3]),
  diLoopSize: Object.freeze([1, 4]),
  doLoopSize: Object.freeze([1, 14]),
});

export const SystemRegister = Object.freeze({
  basePartNumber: "0.0.0",
  partNumber: "0.0.1",
  dateAndTimeText: "0.0.3",
  stationId: "0.0.4",
  location: "0.0.5",
  webVersionShipped: "0.0.26",
  webVersionInstalled: "0.0.27",
  deployMessage: "0.0.28",
  deployTime: "0.0.29",
  slotCount: "0.3.0",
  appTypes: "0.3.1",
  appNames: "0.4.1",
  appNameCount: "0.4.0",
  appStations: "0.23.1",
  appPartNumbers: "0.5.1",
  inventory: "0.19.0",
  chargerAlarm: "0.7.0",
  lowBatteryCount: "0.7.1",
  reset: "0.7.5",
  sleepDisable: "0.7.8",
  externalPower: "0.7.10",
  supplyFailed: "0.7.24",
  layoutCommand: "0.7.25",
  deployStatus: "0.7.26",
  eventLogSize: "0.8.12",
  dateAndTime: "0.9.0",
  freeDataStore: "0.9.2",
  freeFlash: "0.9.3",
  coldStartClock: "0.9.10",
  securityFileTime: "0.9.17",
  restarts: "0.9.25",
  processorLoad: "0.10.0",
  inputUnderCalibration: "0.13.0",
  eventRecord: "0.27.0",
  allEvents: "0.28.0",
  layoutCommands: "0.29.0",
});

export const TankRegister = Object.freeze({
  gaugeAddress: Object.freeze([100, 2]),
  errorCode: Object.freeze([102, 0]),
  level: Object.freeze([103, 0]),
  volume: Object.freeze([103, 3]),
  readAt: Object.freeze([104, 0]),
  readAtText: Object.freeze([106, 0]),
  pollStatus: Object.freeze([105, 1]),
  tankCount: Object.freeze([107, 0]),
  holdReadings: Object.freeze([107, 1]),
  tankName: Object.freeze([117, 0]),
  pollFailure: Object.freeze([126, 0]),
});

export const TransmitterRegister = Object.freeze({
  dp: Object.freeze([205, 0]),
  staticPressure: Object.freeze([205, 1]),
  temperature: Object.freeze([205, 2]),
  calibrationField: Object.freeze([209, 0]),
  holdsDisplay: Object.freeze([217, 0]),
  valueUnits: Object.freeze([253, 0]),
  units: Object.freeze([252, 0]),
  gaugePressure: Object.freeze([207, 0]),
  pollStatus: Object.freeze([206, 0]),
  deviceCount: Object.freeze([255, 0]),
  deviceName: Object.freeze([214, 0]),
  allModels: Object.freeze([255, 1]),
  allBaudCodesBefore: Object.freeze([255, 4]),
  allBaudCodes: Object.freeze([255, 5]),
  allCommandStatus: Object.freeze([255, 7]),
  allCommands: Object.freeze([255, 8]),
});

export const TrendRegister = Object.freeze({
  trendCount: Object.freeze([240, 0]),
  trendDescription: Object.freeze([242, 0]),
  trendItems: Object.freeze([243, 0]),
  trendCapacity: Object.freeze([244, 0]),
});

export const TubeRegister = Object.freeze({
  contractHour: Object.freeze([0, 0]),
  resetVolume: Object.freeze([0, 1]),
  resetLog: Object.freeze([0, 2]),
  holdAnalogValues: Object.freeze([0, 3]),
  factors1985: Object.freeze([0, 6]),
  options1992: Object.freeze([0, 7]),
  factors1992: Object.freeze([0, 8]),
  calcMethod: Object.freeze([0, 9]),
  unitSystem: Object.freeze([0, 10]),
  unitVariant: Object.freeze([0, 11]),
  fpvMethod: Object.freeze([0, 12]),
  squareRootAverages: Object.freeze([0, 13]),
  extendedCharacterization: Object.freeze([0, 14]),
  unitOptions: Object.freeze([0, 42]),
  eventsCollected: Object.freeze([0, 51]),
  fixedPressureOnError: Object.freeze([0, 68]),
  fixedTemperatureOnError: Object.freeze([0, 69]),
  logGaugePressure: Object.freeze([0, 64]),
  analysisState: Object.freeze([0, 77]),
  carryWholeUnits: Object.freeze([0, 78]),
  calcPeriod: Object.freeze([1, 6]),
  dailyCapacity: Object.freeze([1, 7]),
  logCapacity: Object.freeze([1, 8]),
  eventCapacity: Object.freeze([1, 9]),
  dailySequence: Object.freeze([1, 16]),
  logSequence: Object.freeze([1, 17]),
  eventSequence: Object.freeze([1, 18]),
  revisionTag: Object.freeze([1, 24]),
  revisionFlags: Object.freeze([1, 25]),
  logPeriod: Object.freeze([2, 0]),
  lastContractHour: Object.freeze([2, 3]),
  logPeriodStart: Object.freeze([2, 19]),
  staticPressure: Object.freeze([3, 0]),
  pressureHighLimit: Object.freeze([3, 1]),
  pressureLowLimit: Object.freeze([3, 2]),
  temperature: Object.freeze([3, 3]),
  fixedTemperature: Object.freeze([3, 4]),
  temperatureHighLimit: Object.freeze([3, 5]),
  temperatureLowLimit: Object.freeze([3, 6]),
  fb: Object.freeze([3, 11]),
  fixedCd: Object.freeze([3, 12]),
  airCompressibility: Object.freeze([3, 13]),
  orificeExpansion: Object.freeze([3, 14]),
  pipeExpansion: Object.freeze([3, 15]),
  barometricPressure: Object.freeze([3, 16]),
  ft: Object.freeze([3, 17]),
  fp: Object.freeze([3, 18]),
  heatingValue: Object.freeze([3, 19]),
  relativeDensity: Object.freeze([3, 20]),
  composition: Object.freeze([3, 21]),
  minuteVolumeTotal: Object.freeze([3, 68]),
  rolloverLimit: Object.freeze([3, 91]),
  pulseCounts: Object.freeze([3, 92]),
  volumeBeforeReset: Object.freeze([3, 98]),
  fixedPressure: Object.freeze([3, 78]),
  meterIdentifier: Object.freeze([5, 0]),
  description: Object.freeze([5, 2]),
  staticFactors: Object.freeze([6, 0]),
  meterOptions: Object.freeze([6, 1]),
});

export const UnitsRegister = Object.freeze({
  label: Object.freeze([11, 0]),
  labelAddress: Object.freeze([12, 0]),
  code: Object.freeze([16, 0]),
});

export const ValveRegister = Object.freeze({
  command: Object.freeze([0, 7]),
  meterRun: Object.freeze([0, 8]),
  features: Object.freeze([1, 0]),
  mode: Object.freeze([1, 2]),
  analogPosition: Object.freeze([1, 18]),
  flowSetpoint: Object.freeze([2, 14]),
  staticPressure: Object.freeze([2, 18]),
  differentialPressure: Object.freeze([2, 19]),
  flowRate: Object.freeze([2, 33]),
});

export const WebRegister = Object.freeze({
  loginRequired: Object.freeze([101, 1]),
  httpsEnabled: Object.freeze([101, 2]),
  pageUnits: Object.freeze([101, 3]),
  sessionMinutes: Object.freeze([102, 0]),
  sessionCount: Object.freeze([102, 1]),
  pageSetting: Object.freeze([102, 2]),
  httpCommands: Object.freeze([102, 3]),
  contentSource: Object.freeze([102, 5]),
  abortSignal: Object.freeze([102, 6]),
  unpackingSignal: Object.freeze([102, 7]),
  packageSize: Object.freeze([102, 8]),
  percentReceived: Object.freeze([103, 0]),
});

/** The address `steps` registers further on, as of the app in slot n: `nth(SystemRegister.appNames, slot)`. */
export function nth(address, steps) {
  const [slot, array, index] = address.split(".").map(Number);
  return `${slot}.${array}.${index + steps}`;
}

/** The address of a register of any slot, as of the run in slot 10: `inSlot(TubeRegister.staticPressure, 10)`. */
export function inSlot([array, index], slot) {
  return `${slot}.${array}.${index}`;
}
