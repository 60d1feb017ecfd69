local T = require "testlib"; return T.done()
